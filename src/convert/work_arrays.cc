#include "convert/work_arrays.h"

#include <array>
#include <initializer_list>
#include <string>
#include <sys/mman.h>
#include <utility>

#include "common/failure.h"

namespace i2m {

namespace {

constexpr uint64_t kMaxElements = uint64_t{1} << 62;
constexpr std::size_t kAlign = 64;

// Elements of an array with the given extents; 0 when any extent is below 1.
uint64_t element_count(std::initializer_list<int32_t> extents) {
  for (int32_t e : extents)
    if (e < 1) return 0;
  uint64_t n = 1;
  for (int32_t e : extents) {
    if (__builtin_mul_overflow(n, static_cast<uint64_t>(e), &n) || n >= kMaxElements) throw OverflowError();
  }
  return n;
}

}  // namespace

WorkArrays::WorkArrays(WorkArrays&& o) noexcept : s_(std::exchange(o.s_, {})) {}

WorkArrays& WorkArrays::operator=(WorkArrays&& o) noexcept {
  if (this != &o) {
    release();
    s_ = std::exchange(o.s_, {});
  }
  return *this;
}

WorkArrays::~WorkArrays() { release(); }

void WorkArrays::release() {
  if (s_.base != nullptr) munmap(s_.base, s_.bytes);
  s_ = {};
}

WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz) {
  // Sizes in the order the arrays are declared; each is checked on its own.
  const uint64_t n3 = element_count({nx, ny, nz});
  const uint64_t nslp = element_count({nx, ny, kSlots});
  const uint64_t n2 = element_count({nx, ny});
  const uint64_t npr = element_count({nz});
  constexpr std::size_t kArrays = static_cast<std::size_t>(Array::count);
  const std::array<uint64_t, kArrays> counts = {n3, n3, n3, n3, n3, nslp, n2, npr, npr};

  // Each array starts on its own cache line. The total may exceed 64 bits
  // even though each array fits; no machine has that memory.
  std::array<uint64_t, kArrays> offsets{};
  uint64_t total = 0;
  for (std::size_t a = 0; a < kArrays; ++a) {
    offsets[a] = total;
    uint64_t size = counts[a] * 4;  // below 2^64 since counts[a] < 2^62
    uint64_t padded;
    if (__builtin_add_overflow(size, kAlign - 1, &padded) ||
        __builtin_add_overflow(total, padded & ~uint64_t{kAlign - 1}, &total))
      throw MemoryError("work arrays of more than 2^64 bytes");
  }

  WorkArrays w;
  w.s_.nxy = n2;
  w.s_.nlev = npr;
  if (total > 0) {
    if (total > SIZE_MAX) throw MemoryError("work arrays of " + std::to_string(total) + " bytes");
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw MemoryError("work arrays of " + std::to_string(total) + " bytes");
    // Every page is written once; huge pages make that a few hundred faults
    // instead of hundreds of thousands, which costs far less whether the
    // previous job on the machine was a conversion or a program that used
    // its memory in ordinary pages. Only advice: without it all still works.
    madvise(p, total, MADV_HUGEPAGE);
    w.s_.base = p;
    w.s_.bytes = total;
    for (std::size_t a = 0; a < kArrays; ++a)
      w.s_.arrays[a] = reinterpret_cast<float*>(static_cast<unsigned char*>(p) + offsets[a]);
  }
  return w;
}

}  // namespace i2m
