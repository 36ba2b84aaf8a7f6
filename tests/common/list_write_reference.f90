! Prints 4-byte reals the way a list-directed write shows them, each after
! its bit pattern in hex: random bit patterns, then values with exponents
! around the fixed/exponent boundaries.
program list_write_reference
  use, intrinsic :: iso_fortran_env
  implicit none
  integer(int32) :: bits, i
  integer(int64) :: s
  real(real32) :: x
  s = 12345_int64
  do i = 1, 200000
    s = mod(s * 6364136223846793005_int64 + 1442695040888963407_int64, huge(s))
    bits = int(ishft(s, -20), int32)
    if (i > 100000) then
      bits = ior(iand(bits, int(z"807FFFFF", int32)), &
                 ishft(115 + int(mod(ishft(s, -8), 45_int64), int32), 23))
    end if
    x = transfer(bits, x)
    write (*, '(Z8.8)', advance='no') bits
    print *, x
  end do
end program
