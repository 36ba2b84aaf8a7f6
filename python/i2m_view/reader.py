"""A model work file with its grid description file as an xarray.Dataset,
following CF-1.8 as the NetCDF export writes it: the store's raw variables
(store.py) decoded by xarray.

The records stay on disk and are read when used, each time after checking
that the file still holds them; -99999.0 becomes NaN in what is read.
"""

import datetime
import os
import re
import warnings

import numpy as np
import xarray as xr
from xarray.backends.store import StoreBackendEntrypoint

from i2m_common.chain import DATE_FILE, REFERENCE_DATE_FILE, grid_description_file
from i2m_common.files import open_regular, read_regular
from i2m_common.times import parse_time

from .gdsinfo import GridInfo, read_gdsinfo
from .records import WorkFileError
from .store import WorkFileStore

Time = str | datetime.datetime | np.datetime64
ADATE_LIMIT = 4096  # bytes of adate.txt: far more than a time and its blanks


class TimeWarning(UserWarning):
    """adate.txt beside the work file holds no time the viewer can use."""


def _as_time(value: Time, what: str) -> np.datetime64:
    if isinstance(value, str):
        try:
            value = parse_time(value)
        except ValueError as e:
            raise ValueError(f"{what}: {e}") from None
    return np.datetime64(value, "ns")


def adate_time(work_path: str | os.PathLike[str], name: str = DATE_FILE) -> datetime.datetime | None:
    """The time in adate.txt (or the time file `name`) beside work_path, or
    None; a TimeWarning says why a file that is there holds no usable time. Every byte counts: ten digits
    YYYYMMDDHH, blanks (spaces, tabs) around them and one line end (LF or
    CR LF) after, nothing else."""
    path = os.path.join(os.path.dirname(os.fspath(work_path)), name)
    try:
        data = read_regular(path, ADATE_LIMIT)
    except FileNotFoundError:
        return None
    except OSError as e:
        reason = f"{path}: {e.strerror}" if e.strerror else str(e)
        warnings.warn(f"{reason}; the time is left out", TimeWarning, stacklevel=2)
        return None
    if len(data) > ADATE_LIMIT:
        warnings.warn(f"{path}: more than {ADATE_LIMIT} bytes, not a time YYYYMMDDHH; the time is left out",
                      TimeWarning, stacklevel=2)
        return None
    found = re.fullmatch(rb"[ \t]*([0-9]{10})[ \t]*(\r?\n)?", data)
    try:
        if found is None:
            raise ValueError
        return parse_time(found.group(1).decode("ascii"))
    except ValueError:
        text = data.decode("latin-1").removesuffix("\n").removesuffix("\r")
        shown = text if len(text) <= 24 else text[:24] + "..."
        warnings.warn(f"{path}: {shown!r} is not a time YYYYMMDDHH; the time is left out", TimeWarning,
                      stacklevel=2)
        return None


def open_store(work_path: str | os.PathLike[str], gdsinfo_path: str | os.PathLike[str] | None = None,
               time: Time | None = None, reference_time: Time | None = None) -> WorkFileStore:
    """The store of work_path and its grid description file, checked to fit
    together, at the valid time given or found in adate.txt."""
    work_path = os.fspath(work_path)
    gdsinfo_path = grid_description_file(work_path) if gdsinfo_path is None else os.fspath(gdsinfo_path)
    valid = _as_time(time, "the valid time") if time is not None else None
    reference = None if reference_time is None else _as_time(reference_time, "the forecast reference time")
    fd = open_regular(work_path)
    try:
        g = read_gdsinfo(gdsinfo_path)
        length = 4 * g.nx * g.ny
        count = 5 * g.nz + 12
        size = os.fstat(fd).st_size
        if size != count * length:
            fault = (f"{work_path}: {size} bytes, but {gdsinfo_path} describes {count} records of "
                     f"{length} bytes, {count * length} bytes")
            if size % length == 0:
                fault += f"; the file holds {size // length} records"
            raise WorkFileError(fault)
        if valid is None:
            found = adate_time(work_path)
            valid = None if found is None else _as_time(found, DATE_FILE)
            # A pair's own time files go together: a batch writes the
            # reference time beside the valid time where the GRIB headers give it.
            if valid is not None and reference is None:
                beside = adate_time(work_path, REFERENCE_DATE_FILE)
                reference = None if beside is None else _as_time(beside, REFERENCE_DATE_FILE)
        if reference is not None and valid is None:
            raise ValueError(f"a forecast reference time needs a valid time: none is given, nor in "
                             f"{DATE_FILE}")
    except BaseException:
        os.close(fd)
        raise
    return WorkFileStore(fd, work_path, gdsinfo_path, g, valid, reference)


def open_with_grid(work_path: str | os.PathLike[str], gdsinfo_path: str | os.PathLike[str] | None = None,
                   time: Time | None = None,
                   reference_time: Time | None = None) -> tuple[xr.Dataset, GridInfo]:
    """open_work_file's dataset and the GridInfo it was made from."""
    store = open_store(work_path, gdsinfo_path, time, reference_time)
    try:
        return StoreBackendEntrypoint().open_dataset(store), store.grid
    except BaseException:
        store.close()
        raise


def open_work_file(work_path: str | os.PathLike[str], gdsinfo_path: str | os.PathLike[str] | None = None,
                   time: Time | None = None, reference_time: Time | None = None) -> xr.Dataset:
    """Opens work_path, described by gdsinfo_path (work_path + ".gdsinfo" if
    not given). 3D fields have dimensions (level, lat, lon), level being the
    pressure in hPa from the bottom up; surface fields (lat, lon). When the
    valid time is known, from `time` (YYYYMMDDHH or a datetime) or else from
    adate.txt beside the work file, a leading dimension `time` of length 1
    holds it, with `forecast_reference_time` and `forecast_period` along it
    when the reference time is given, or when reftime.txt lies beside the
    adate.txt that gave the valid time.
    Raises GdsinfoError or WorkFileError when the files do not fit together,
    OSError naming the file that cannot be read."""
    return open_with_grid(work_path, gdsinfo_path, time, reference_time)[0]


def as_datetime(value: np.datetime64) -> datetime.datetime:
    """A numpy datetime64 as a datetime, for titles."""
    return datetime.datetime.fromisoformat(str(np.datetime_as_string(value, unit="s")))
