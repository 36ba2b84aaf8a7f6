"""A work file as a CF-1.8 NetCDF file that CDO, NCO and xarray read: one
time along an unlimited dimension, so that exports of several times join."""

import datetime

import numpy as np

from i2m_common.chain import DATE_FILE
from i2m_common.files import shown_name, staged, write_all
from i2m_common.version import version

from .reader import open_work_file
from .store import TIME_UNITS

# The reference time's hours under UDUNITS' symbol for the hour: CDO takes a
# second variable along time in "hours since" for a second time axis, warns and
# drops it, where it carries this one through a merge; xarray and NCO read both.
REFERENCE_UNITS = TIME_UNITS.replace("hours", "h", 1)


class NoTimeError(ValueError):
    """The valid time is needed and nothing gives it."""


def export(work_path, nc_path, gdsinfo_path=None, time=None, reference_time=None, command=None):
    """Writes the work file at work_path as the NetCDF file nc_path, whole or
    not at all; the arguments after nc_path are open_work_file's. `command`
    goes into the file's history (by default this call)."""
    if command is None:
        command = f"i2m_view.export({str(work_path)!r}, {str(nc_path)!r})"
    with open_work_file(work_path, gdsinfo_path, time, reference_time) as ds:
        write_netcdf(ds, nc_path, command)
    return nc_path


def write_netcdf(ds, nc_path, command):
    """Writes the dataset of open_work_file as nc_path, staged beside it."""
    if "time" not in ds.dims:
        raise NoTimeError(f"the valid time is not known: no {DATE_FILE} with YYYYMMDDHH beside the work "
                          "file, and no time given")
    import netCDF4
    import xarray as xr

    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    out = ds.copy()
    # The time coordinates beside the valid time are named in the file's own
    # coordinates attribute, which xarray reads, rather than in each field's,
    # where CDO cannot assign them and warns.
    for name in out.data_vars:
        out[name].encoding["coordinates"] = None
    if "forecast_reference_time" in out.coords:
        # Encoded here: xarray's own encoding knows no "h".
        reference = out["forecast_reference_time"]
        hours = (reference.values - np.datetime64("1970-01-01T00", "ns")) / np.timedelta64(1, "h")
        out = out.assign_coords(forecast_reference_time=(
            "time", hours, reference.attrs | {"units": REFERENCE_UNITS, "calendar": "standard"}))
        out["forecast_reference_time"].encoding = {"_FillValue": None, "dtype": "float64"}
    # Attributes are UTF-8 text: a name that is not keeps its other bytes as \\xHH.
    for key in ("title", "work_file", "grid_description_file"):
        out.attrs[key] = shown_name(out.attrs[key])
    out.attrs["history"] = (f"{stamp}: {shown_name(command)} (i2m-view {version()}, "
                            f"netCDF4 {netCDF4.__version__}, NetCDF {netCDF4.__netcdf4libversion__})")
    # Built in memory and written by this module: a full disk under the
    # NetCDF library itself ends in a crash at exit, not an error.
    try:
        # In memory the name is only a label; the file is written below.
        nc = netCDF4.Dataset("export.nc", "w", format="NETCDF4", memory=1 << 20)
        try:
            out.dump_to_store(xr.backends.NetCDF4DataStore(nc), unlimited_dims=["time"])
        finally:
            image = nc.close()
    except (RuntimeError, OSError) as e:
        # The image touches no disk: the library failing on it has run out of
        # memory, whether it says so or not ("Not a valid ID" as it starts).
        raise MemoryError(f"NetCDF: {e}") from None
    with staged(nc_path) as temporary:
        write_all(temporary, image)
    return nc_path
