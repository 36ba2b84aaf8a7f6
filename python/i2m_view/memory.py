"""The viewer under an address-space limit (ulimit -v), before numpy loads.

Running out of address space inside the libraries ends in ways no program
can catch: OpenBLAS retries a failing map of its 128 MiB work buffer for
ever, a thread of its own that cannot start ends the process, and at the
very edge the dynamic loader aborts, the interpreter retries an allocation
for ever or a drawing crashes. So under a limit the viewer starts only with
room to spare, and says out of memory at once without it: ROOM for the
libraries, OpenBLAS's buffer and a margin for the data and the drawing. It
keeps OpenBLAS to one thread, whatever the environment asks, and has it take
its buffer before any work, with a product that needs the buffer on every
CPU: the small-matrix kernels of the AVX-512 cores do without one up to
100 x 100 x 100."""

import mmap
import os
import resource
import sys

# numpy, xarray, matplotlib and netCDF4 (the export, the coasts) take some
# 230 MiB, the buffer 128.
ROOM = 448 << 20
BUFFER_SIDE = 256  # a square product of this side takes the buffer on every kernel


def reserve_room() -> None:
    """MemoryError unless the room is there; then has OpenBLAS take its buffer."""
    soft, _ = resource.getrlimit(resource.RLIMIT_AS)
    if soft == resource.RLIM_INFINITY:
        return
    try:
        mmap.mmap(-1, ROOM).close()
    except OSError:
        raise MemoryError("no room for the libraries and the numerical library's buffer") from None
    if "numpy" not in sys.modules:  # OpenBLAS reads it once, as it loads
        os.environ["OPENBLAS_NUM_THREADS"] = "1"
    import numpy as np

    square = np.ones((BUFFER_SIDE, BUFFER_SIDE))
    square @ square
