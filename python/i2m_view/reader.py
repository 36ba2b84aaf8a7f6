"""A model work file with its grid description file as an xarray.Dataset.

The records stay on disk: the dataset is backed by a read-only memory map,
and -99999.0 becomes NaN only in the parts that are read.
"""

import os

import numpy as np
import xarray as xr

from .gdsinfo import FIELDS_3D, SLOTS, read_gdsinfo, require_regular_file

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


class WorkFileError(ValueError):
    """The work file does not match its grid description file."""


def _attrs(var, label, record):
    attrs = {"long_name": label.name, "units": label.unit or "1"}
    if var in STANDARD_NAMES:
        attrs["standard_name"] = STANDARD_NAMES[var]
    attrs["first_record"] = np.int32(record)
    attrs["_FillValue"] = MISSING
    return attrs


def open_work_file(work_path, gdsinfo_path=None):
    """Opens work_path, described by gdsinfo_path (work_path + ".gdsinfo" if
    not given). 3D fields have dimensions (level, lat, lon), level being the
    pressure in hPa from the bottom up; surface fields (lat, lon). Raises
    GdsinfoError or WorkFileError when the files do not fit together."""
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
    records = np.memmap(work_path, dtype="<f4", mode="r", shape=(count, ny, nx))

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
    for f, (var, _, _) in enumerate(FIELDS_3D):
        data[var] = (("level", ydim, xdim), records[f * nz:(f + 1) * nz], _attrs(var, g.fields[f], f * nz + 1))
    for s, (var, _, _) in enumerate(SLOTS):
        data[var] = ((ydim, xdim), records[5 * nz + s], _attrs(var, g.slots[s], 5 * nz + s + 1))

    kgds = np.zeros(20, dtype=np.int32)
    for e, v in g.kgds.items():
        kgds[e - 1] = v
    ds = xr.Dataset(data, coords=coords, attrs={
        "title": f"Model work file {os.path.basename(work_path)}",
        "work_file": work_path,
        "grid_description_file": gdsinfo_path,
        "kgds": kgds,
    })
    # CF decoding wraps the memory map lazily: masking happens on access.
    return xr.decode_cf(ds, decode_times=False)
