"""A model work file with its grid description file as an xarray.Dataset.

The records stay on disk and are read when used, each time after checking
that the file still holds them; -99999.0 becomes NaN in what is read.
"""

import os
import re

import numpy as np
import xarray as xr

from .gdsinfo import FIELDS_3D, SLOTS, read_gdsinfo, require_regular_file
from .records import Records, WorkFileError, lazy

MISSING = np.float32(-99999.0)

STANDARD_NAMES = {
    "uw": "eastward_wind",
    "vw": "northward_wind",
    "ht": "geopotential_height",
    "qnew2": "specific_humidity",
    "tp": "air_temperature",
    "lsm": "land_binary_mask",
    "mslp": "air_pressure_at_mean_sea_level",
    "psfc": "surface_air_pressure",
    "topo": "surface_altitude",
    "soilt1": "soil_temperature",
    "soilt2": "soil_temperature",
    "soilt3": "soil_temperature",
    "soilt4": "soil_temperature",
}


def _attrs(var, label, record):
    # CF writes a fraction, as the labels' "0-1" and the mask's "( )", as 1.
    attrs = {"long_name": label.name, "units": "1" if label.unit in ("", "0-1") else label.unit}
    if var in STANDARD_NAMES:
        attrs["standard_name"] = STANDARD_NAMES[var]
    attrs["first_record"] = np.int32(record)
    attrs["_FillValue"] = MISSING
    return attrs


def open_work_file(work_path, gdsinfo_path=None, analysis_time=None):
    """Opens work_path, described by gdsinfo_path (work_path + ".gdsinfo" if
    not given). 3D fields have dimensions (level, lat, lon), level being the
    pressure in hPa from the bottom up; surface fields (lat, lon). The scalar
    coordinate time is analysis_time (YYYYMMDDHH, or anything numpy.datetime64
    takes), else the time in adate.txt beside the work file when it holds one.
    Raises GdsinfoError or WorkFileError when the files do not fit together."""
    work_path = os.fspath(work_path)
    gdsinfo_path = os.fspath(gdsinfo_path) if gdsinfo_path is not None else work_path + ".gdsinfo"
    g = read_gdsinfo(gdsinfo_path)
    nx, ny, nz = g.nx, g.ny, g.nz
    length = 4 * nx * ny
    count = 5 * nz + 12
    require_regular_file(work_path)
    size = os.path.getsize(work_path)
    if size != count * length:
        fault = (f"{work_path}: {size} bytes, but {gdsinfo_path} describes {count} records of "
                 f"{length} bytes, {count * length} bytes")
        if size % length == 0:
            fault += f"; the file holds {size // length} records"
        raise WorkFileError(fault)
    f = open(work_path, "rb")
    fd = f.fileno()

    coords = {"level": ("level", np.array(g.pa, dtype=np.float64) / 100.0,
                        {"units": "hPa", "long_name": "pressure", "standard_name": "air_pressure",
                         "positive": "down"})}
    if g.is_latlon:
        ydim, xdim = "lat", "lon"
        coords |= {
            "lat": ("lat", np.array(g.latitudes()), {"units": "degrees_north", "standard_name": "latitude"}),
            "lon": ("lon", np.array(g.longitudes()), {"units": "degrees_east", "standard_name": "longitude"}),
        }
    else:
        ydim, xdim = "y", "x"
        coords |= {
            "y": ("y", np.arange(1, ny + 1), {"long_name": "grid row j, from the south"}),
            "x": ("x", np.arange(1, nx + 1), {"long_name": "grid column i"}),
        }

    data = {}
    for k, (var, _, _) in enumerate(FIELDS_3D):
        data[var] = (("level", ydim, xdim), lazy(Records(fd, work_path, k * nz, nz, ny, nx)),
                     _attrs(var, g.fields[k], k * nz + 1))
    for s, (var, _, _) in enumerate(SLOTS):
        data[var] = ((ydim, xdim), lazy(Records(fd, work_path, 5 * nz + s, 1, ny, nx, surface=True)),
                     _attrs(var, g.slots[s], 5 * nz + s + 1))

    kgds = np.zeros(20, dtype=np.int32)
    for e, v in g.kgds.items():
        kgds[e - 1] = v
    time = _analysis_time(analysis_time, os.path.join(os.path.dirname(work_path), "adate.txt"))
    if time is not None:
        coords["time"] = ((), time, {"standard_name": "time", "long_name": "analysis time"})
    ds = xr.Dataset(data, coords=coords, attrs={
        "Conventions": "CF-1.8",
        "title": f"Model work file {os.path.basename(work_path)}",
        "work_file": work_path,
        "grid_description_file": gdsinfo_path,
        "kgds": kgds,
    })
    # CF decoding stays lazy: masking happens on access.
    ds = xr.decode_cf(ds, decode_times=False)
    ds.set_close(f.close)
    return ds


def _analysis_time(given, adate_path):
    """numpy.datetime64 of `given`, else of the first value in adate_path;
    None when neither gives a time."""
    text = given
    if text is None:
        try:
            with open(adate_path, "rb") as f:
                words = f.read(256).decode("latin-1").split()
        except OSError:
            return None
        text = words[0] if words else ""
    text = str(text)
    if re.fullmatch(r"[0-9]{10}([0-9]{2})?", text):
        text = f"{text[0:4]}-{text[4:6]}-{text[6:8]}T{text[8:10]}:{text[10:12] or '00'}"
    try:
        return np.datetime64(text, "m")
    except ValueError:
        if given is not None:
            raise ValueError(f"analysis time '{given}' is not YYYYMMDDHH or an ISO date and time") from None
        return None
