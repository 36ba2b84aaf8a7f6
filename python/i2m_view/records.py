"""Records of a work file read on demand with pread, never through a memory
map: a file that shrinks under a map kills the reader with SIGBUS, while a
read finds it short and says so."""

import os

import numpy as np
from xarray.backends import BackendArray
from xarray.core import indexing


class WorkFileError(ValueError):
    """The work file does not match its grid description file."""


class ShrankError(WorkFileError):
    """The work file became shorter than its records after it was opened."""


class Records(BackendArray):
    """`count` records of ny x nx little-endian floats from record `first`
    (from 0) of the open file `fd`; shape (count, ny, nx), or (ny, nx) when
    `surface`, after a leading time axis of length 1 when `timed`."""

    def __init__(self, fd, path, first, count, ny, nx, surface=False, timed=False):
        self.fd, self.path, self.first, self.count = fd, path, first, count
        self.length = 4 * nx * ny
        self.lead = 1 if timed else 0
        self.shape = (1,) * self.lead + ((ny, nx) if surface else (count, ny, nx))
        self.dtype = np.dtype("<f4")

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.BASIC,
                                                  self._read)

    def _read(self, key):
        if not self.lead:
            return self._read_records(key)
        # The one time: an integer index drops the axis, a slice keeps or empties it.
        return self._read_records(key[1:])[np.newaxis][(key[0], Ellipsis)]

    def _read_records(self, key):
        if len(self.shape) - self.lead == 2:
            return self._load(0, 1)[0][key]
        first, rest = key[0], (slice(None),) + tuple(key[1:])
        sel = range(self.count)[first]
        if isinstance(sel, int):
            return self._load(sel, sel + 1)[0][tuple(key[1:])]
        if len(sel) == 0:
            return np.empty((0,) + self.shape[-2:], self.dtype)[rest]
        lo, hi = min(sel), max(sel) + 1
        return self._load(lo, hi)[np.asarray(sel) - lo][rest]

    def _load(self, lo, hi):
        """Records lo to hi - 1 of this array as (hi - lo, ny, nx)."""
        start, size = (self.first + lo) * self.length, (hi - lo) * self.length
        raw = bytearray()
        if os.fstat(self.fd).st_size >= start + size:
            while len(raw) < size:
                try:
                    piece = os.pread(self.fd, size - len(raw), start + len(raw))
                except OSError as e:
                    raise OSError(e.errno, e.strerror, self.path) from None
                if not piece:
                    break
                raw += piece
        if len(raw) != size:
            raise ShrankError(f"{self.path}: ends early: the file shrank while it was read")
        return np.frombuffer(raw, dtype=self.dtype).reshape((hi - lo,) + self.shape[-2:])


def lazy(records):
    """The records as an array that xarray indexes before reading."""
    return indexing.LazilyIndexedArray(records)
