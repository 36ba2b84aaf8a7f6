"""Room for OpenBLAS's work buffer before the first numerical call.

Under an address-space limit (ulimit -v) OpenBLAS 0.3 retries a failing map
of its 128 MiB buffer for ever at the first matrix product, which
matplotlib makes while drawing. Taking the buffer at once, after checking
that the room is there, turns that hang into a MemoryError at the start."""

import mmap
import resource

BLAS_ROOM = 160 << 20  # the buffer and a margin


def reserve_blas_buffer():
    """MemoryError unless the BLAS buffer could be had; then has it taken."""
    soft, _ = resource.getrlimit(resource.RLIMIT_AS)
    if soft == resource.RLIM_INFINITY:
        return
    import numpy as np

    try:
        mmap.mmap(-1, BLAS_ROOM).close()
    except OSError:
        raise MemoryError("no room for the numerical library's buffer") from None
    np.dot(np.ones((2, 2)), np.ones((2, 2)))
