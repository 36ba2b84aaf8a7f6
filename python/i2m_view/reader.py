"""A model work file with its grid description file as an xarray.Dataset,
following CF-1.8 as the NetCDF export writes it.

The records stay on disk and are read when used, each time after checking
that the file still holds them; -99999.0 becomes NaN in what is read.
"""

import datetime
import os
import warnings
from typing import Any

import numpy as np
import xarray as xr

from i2m_common.files import open_regular, read_regular
from i2m_common.times import REFERENCE_TIME_FILE, VALID_TIME_FILE, parse_time

from .fields import FIELDS, LONG_NAMES, STANDARD_NAMES, SURFACE
from .gdsinfo import read_gdsinfo
from .records import Records, WorkFileError, lazy

MISSING = np.float32(-99999.0)
TIME_UNITS = "hours since 1970-01-01 00:00:00"
ADATE = VALID_TIME_FILE


class TimeWarning(UserWarning):
    """adate.txt beside the work file holds no time the viewer can use."""


def _attrs(var, label, record):
    # CF writes a fraction, as the labels' "0-1" and the mask's "( )", as 1.
    attrs = {"long_name": LONG_NAMES[var], "units": "1" if label.unit in ("", "0-1") else label.unit}
    if var in STANDARD_NAMES:
        attrs["standard_name"] = STANDARD_NAMES[var]
    attrs["first_record"] = np.int32(record)
    attrs["_FillValue"] = MISSING
    return attrs


def _as_time(value, what):
    if isinstance(value, str):
        try:
            value = parse_time(value)
        except ValueError as e:
            raise ValueError(f"{what}: {e}") from None
    return np.datetime64(value, "ns")


def adate_time(work_path, name=ADATE):
    """The time in adate.txt (or the time file `name`) beside work_path, or
    None; a TimeWarning says why a file that is there holds no usable time."""
    path = os.path.join(os.path.dirname(os.fspath(work_path)), name)
    try:
        text = read_regular(path, 256).decode("latin-1").strip()
    except FileNotFoundError:
        return None
    except OSError as e:
        reason = f"{path}: {e.strerror}" if e.strerror else str(e)
        warnings.warn(f"{reason}; the time is left out", TimeWarning, stacklevel=2)
        return None
    try:
        return parse_time(text)
    except ValueError:
        shown = text if len(text) <= 24 else text[:24] + "..."
        warnings.warn(f"{path}: {shown!r} is not a time YYYYMMDDHH; the time is left out", TimeWarning,
                      stacklevel=2)
        return None


def _coordinates(g, valid):
    coords: dict[str, tuple[str, Any, dict[str, str]]] = {"level": ("level", np.array(g.pa, dtype=np.float64) / 100.0,
                        {"units": "hPa", "long_name": "pressure", "standard_name": "air_pressure",
                         "positive": "down", "axis": "Z"})}
    if g.is_latlon:
        coords |= {
            "lat": ("lat", np.array(g.latitudes()),
                    {"units": "degrees_north", "standard_name": "latitude", "long_name": "latitude", "axis": "Y"}),
            "lon": ("lon", np.array(g.longitudes()),
                    {"units": "degrees_east", "standard_name": "longitude", "long_name": "longitude", "axis": "X"}),
        }
    else:
        coords |= {
            "y": ("y", np.arange(1, g.ny + 1), {"long_name": "grid row j, from the south"}),
            "x": ("x", np.arange(1, g.nx + 1), {"long_name": "grid column i"}),
        }
    if valid is not None:
        coords["time"] = ("time", [valid], {"standard_name": "time", "long_name": "valid time", "axis": "T"})
    return coords


def open_with_grid(work_path, gdsinfo_path=None, time=None, reference_time=None):
    """open_work_file's dataset and the GridInfo it was made from."""
    work_path = os.fspath(work_path)
    gdsinfo_path = os.fspath(gdsinfo_path) if gdsinfo_path is not None else work_path + ".gdsinfo"
    valid = _as_time(time, "the valid time") if time is not None else None
    reference = _as_time(reference_time, "the forecast reference time") if reference_time is not None else None
    fd = open_regular(work_path)
    try:
        g = read_gdsinfo(gdsinfo_path)
        nx, ny, nz = g.nx, g.ny, g.nz
        length = 4 * nx * ny
        count = 5 * nz + 12
        size = os.fstat(fd).st_size
        if size != count * length:
            fault = (f"{work_path}: {size} bytes, but {gdsinfo_path} describes {count} records of "
                     f"{length} bytes, {count * length} bytes")
            if size % length == 0:
                fault += f"; the file holds {size // length} records"
            raise WorkFileError(fault)
        if valid is None:
            found = adate_time(work_path)
            valid = None if found is None else _as_time(found, ADATE)
            # A pair's own time files go together: a batch writes the
            # reference time beside the valid time where the GRIB headers give it.
            if valid is not None and reference is None:
                beside = adate_time(work_path, REFERENCE_TIME_FILE)
                reference = None if beside is None else _as_time(beside, REFERENCE_TIME_FILE)
        if reference is not None and valid is None:
            raise ValueError("a forecast reference time needs a valid time: none is given, nor in adate.txt")
        ds = _dataset(fd, work_path, gdsinfo_path, g, valid, reference)
    except BaseException:
        os.close(fd)
        raise
    ds.set_close(lambda: os.close(fd))
    return ds, g


def open_work_file(work_path, gdsinfo_path=None, time=None, reference_time=None):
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


def _dataset(fd, work_path, gdsinfo_path, g, valid, reference):
    nx, ny, nz = g.nx, g.ny, g.nz
    timed = valid is not None
    lead = ("time",) if timed else ()
    ydim, xdim = ("lat", "lon") if g.is_latlon else ("y", "x")
    data = {}
    for k, var in enumerate(FIELDS):
        data[var] = (lead + ("level", ydim, xdim), lazy(Records(fd, work_path, k * nz, nz, ny, nx, timed=timed)),
                     _attrs(var, g.fields[k], k * nz + 1))
    for s, var in enumerate(SURFACE):
        data[var] = (lead + (ydim, xdim),
                     lazy(Records(fd, work_path, 5 * nz + s, 1, ny, nx, surface=True, timed=timed)),
                     _attrs(var, g.slots[s], 5 * nz + s + 1))
    kgds = np.zeros(20, dtype=np.int32)
    for e, v in g.kgds.items():
        kgds[e - 1] = v
    coords = _coordinates(g, valid)
    if reference is not None:
        # Along time, as the valid time: files joined along time keep each
        # time's own reference time and forecast period.
        coords["forecast_reference_time"] = ("time", [reference], {"standard_name": "forecast_reference_time",
                                                                   "long_name": "forecast reference time"})
        coords["forecast_period"] = ("time", [valid - reference], {"standard_name": "forecast_period",
                                                                   "long_name": "forecast period"})
    ds = xr.Dataset(data, coords=coords, attrs={
        "Conventions": "CF-1.8",
        "title": f"Model work file {os.path.basename(work_path)}",
        "source": "Input2ModelData model work file",
        "work_file": work_path,
        "grid_description_file": gdsinfo_path,
        "kgds": kgds,
    })
    # CF decoding stays lazy: masking happens on access.
    ds = xr.decode_cf(ds, decode_times=False)
    # Coordinates carry no fill value, which CF forbids on them; times are
    # hours since one epoch, so that files joined along time agree.
    for name in ds.coords:
        ds[name].encoding = {"_FillValue": None}
    for name in ("time", "forecast_reference_time"):
        if name in ds.variables:
            ds[name].encoding |= {"units": TIME_UNITS, "calendar": "standard", "dtype": "float64"}
    if "forecast_period" in ds.variables:
        ds["forecast_period"].encoding |= {"units": "hours", "dtype": "float64"}
    return ds


def as_datetime(value):
    """A numpy datetime64 as a datetime, for titles."""
    return datetime.datetime.fromisoformat(str(np.datetime_as_string(value, unit="s")))
