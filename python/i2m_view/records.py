"""Records of a work file read on demand with pread, never through a memory
map: a file that shrinks under a map kills the reader with SIGBUS, while a
read finds it short and says so. Only the records and rows an index asks for
are read."""

import os
from typing import Any

import numpy as np
from xarray.backends import BackendArray
from xarray.core import indexing

#: One index of an axis, as xarray's outer indexing gives it.
AxisKey = int | np.integer[Any] | slice | np.ndarray[Any, Any]


class WorkFileError(ValueError):
    """The work file does not match its grid description file."""


class ShrankError(WorkFileError):
    """The work file became shorter than its records after it was opened."""


class Records(BackendArray):
    """`count` records of ny x nx little-endian floats from record `first`
    (from 0) of the open file `fd`; shape (count, ny, nx), or (ny, nx) when
    `surface`, after a leading time axis of length 1 when `timed`."""

    def __init__(self, fd: int, path: str, first: int, count: int, ny: int, nx: int, surface: bool = False,
                 timed: bool = False) -> None:
        self.fd, self.path, self.first, self.count = fd, path, first, count
        self.ny, self.nx = ny, nx
        self.row = 4 * nx
        self.length = self.row * ny
        self.surface, self.timed = surface, timed
        self.shape = (1,) * timed + ((ny, nx) if surface else (count, ny, nx))
        self.dtype = np.dtype("<f4")

    def __getitem__(self, key: indexing.ExplicitIndexer) -> np.ndarray[Any, Any]:
        return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.OUTER, self._read)

    def _read(self, key: tuple[AxisKey, ...]) -> np.ndarray[Any, Any]:
        """The outer index KEY: an int, a slice or an array of ints per axis."""
        if self.timed:
            # The one time: an integer index drops the axis, a slice or an array keeps it.
            return self._read_records(key[1:])[np.newaxis][(key[0], Ellipsis)]
        return self._read_records(key)

    def _read_records(self, key: tuple[AxisKey, ...]) -> np.ndarray[Any, Any]:
        level_key, row_key, column_key = (0,) + key if self.surface else key
        levels = np.arange(self.count)[level_key]
        rows = np.arange(self.ny)[row_key]
        chosen = np.atleast_1d(levels)
        low = 0
        if chosen.size == 0:
            block = np.empty((0, self.ny, self.nx), self.dtype)
        elif rows.size == 0:
            block = np.empty((chosen.size, 0, self.nx), self.dtype)
        else:
            low = int(rows.min())
            block = self._load(chosen, low, int(rows.max()) + 1)
        # Each axis on its own, as outer indexing takes them.
        data = block[0] if levels.ndim == 0 else block
        data = data[..., rows - low, :]
        return data[..., column_key]

    def _load(self, levels: np.ndarray[Any, Any], low: int, high: int) -> np.ndarray[Any, Any]:
        """Rows low to high - 1 of the records at LEVELS, as (len(levels), high - low, nx); consecutive
        whole records in one read."""
        out = np.empty((levels.size, high - low, self.nx), self.dtype)
        whole = low == 0 and high == self.ny
        run = 0
        while run < levels.size:
            end = run + 1
            if whole:
                while end < levels.size and levels[end] == levels[end - 1] + 1:
                    end += 1
            start = (self.first + int(levels[run])) * self.length + low * self.row
            size = (end - run) * self.length if whole else (high - low) * self.row
            out[run:end] = np.frombuffer(self._pread(start, size), self.dtype).reshape(end - run, high - low,
                                                                                        self.nx)
            run = end
        return out

    def _pread(self, start: int, size: int) -> bytearray:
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
        return raw
