"""A work file and its grid description file as the raw variables of a CF
dataset, for xarray to decode: each field float32 as the file holds it, with
_FillValue = -99999.0, the times in hours since 1970 with their units and
calendar, the coordinates without a fill value. The records stay on disk
until indexed (records.Records)."""

import os
from typing import Any

import numpy as np
import xarray as xr
from xarray.backends.common import AbstractDataStore
from xarray.core import indexing

from .fields import FIELDS, LONG_NAMES, STANDARD_NAMES, SURFACE
from .gdsinfo import GridInfo, Label
from .records import Records

MISSING = np.float32(-99999.0)
TIME_UNITS = "hours since 1970-01-01 00:00:00"
_EPOCH = np.datetime64("1970-01-01T00:00:00", "ns")
# A coordinate carries no fill value, which CF forbids on it.
_NO_FILL = {"_FillValue": None}


def _hours(t: np.datetime64) -> np.float64:
    return np.float64((t - _EPOCH) / np.timedelta64(1, "h"))


def _field_attrs(var: str, label: Label, record: int) -> dict[str, Any]:
    # CF writes a fraction, as the labels' "0-1" and the mask's "( )", as 1.
    unit = "1" if label.unit in ("", "0-1") else label.unit
    attrs: dict[str, Any] = {"long_name": LONG_NAMES[var], "units": unit}
    if var in STANDARD_NAMES:
        attrs["standard_name"] = STANDARD_NAMES[var]
    attrs["first_record"] = np.int32(record)
    attrs["_FillValue"] = MISSING
    return attrs


class WorkFileStore(AbstractDataStore):
    """The open work file fd of work_path, described by grid, at the valid
    time `valid` (none when it is not known) of a forecast made at
    `reference`. Closing the store closes fd."""

    def __init__(self, fd: int, work_path: str, gdsinfo_path: str, grid: GridInfo,
                 valid: np.datetime64 | None, reference: np.datetime64 | None) -> None:
        self.fd, self.work_path, self.gdsinfo_path, self.grid = fd, work_path, gdsinfo_path, grid
        self.valid, self.reference = valid, reference

    def get_dimensions(self) -> dict[str, int]:
        g = self.grid
        ydim, xdim = self._horizontal()
        return ({"time": 1} if self.valid is not None else {}) | {"level": g.nz, ydim: g.ny, xdim: g.nx}

    def get_attrs(self) -> dict[str, Any]:
        kgds = np.zeros(20, dtype=np.int32)
        for e, v in self.grid.kgds.items():
            kgds[e - 1] = v
        attrs = {
            "Conventions": "CF-1.8",
            "title": f"Model work file {os.path.basename(self.work_path)}",
            "source": "Input2ModelData model work file",
            "work_file": self.work_path,
            "grid_description_file": self.gdsinfo_path,
            "kgds": kgds,
        }
        if self.reference is not None:
            # Coordinates beside the valid time, as the export names them.
            attrs["coordinates"] = "forecast_reference_time forecast_period"
        return attrs

    def get_variables(self) -> dict[str, xr.Variable]:
        g = self.grid
        timed = self.valid is not None
        lead = ("time",) if timed else ()
        ydim, xdim = self._horizontal()
        nz, ny, nx = g.nz, g.ny, g.nx
        variables = {}
        # A chunk a record, when dask reads the fields.
        for k, var in enumerate(FIELDS):
            records = Records(self.fd, self.work_path, k * nz, nz, ny, nx, timed=timed)
            variables[var] = xr.Variable(lead + ("level", ydim, xdim), indexing.LazilyIndexedArray(records),
                                         _field_attrs(var, g.fields[k], k * nz + 1),
                                         {"preferred_chunks": dict.fromkeys(lead + ("level",), 1)})
        for s, var in enumerate(SURFACE):
            records = Records(self.fd, self.work_path, 5 * nz + s, 1, ny, nx, surface=True, timed=timed)
            variables[var] = xr.Variable(lead + (ydim, xdim), indexing.LazilyIndexedArray(records),
                                         _field_attrs(var, g.slots[s], 5 * nz + s + 1),
                                         {"preferred_chunks": dict.fromkeys(lead, 1)})
        return variables | self._coordinates()

    def _horizontal(self) -> tuple[str, str]:
        return ("lat", "lon") if self.grid.is_latlon else ("y", "x")

    def _coordinates(self) -> dict[str, xr.Variable]:
        g = self.grid
        coords = {"level": xr.Variable("level", np.array(g.pa, dtype=np.float64) / 100.0,
                                       {"units": "hPa", "long_name": "pressure",
                                        "standard_name": "air_pressure", "positive": "down", "axis": "Z"},
                                       _NO_FILL)}
        if g.is_latlon:
            coords |= {
                "lat": xr.Variable("lat", np.array(g.latitudes()),
                                   {"units": "degrees_north", "standard_name": "latitude",
                                    "long_name": "latitude", "axis": "Y"}, _NO_FILL),
                "lon": xr.Variable("lon", np.array(g.longitudes()),
                                   {"units": "degrees_east", "standard_name": "longitude",
                                    "long_name": "longitude", "axis": "X"}, _NO_FILL),
            }
        else:
            coords |= {
                "y": xr.Variable("y", np.arange(1, g.ny + 1), {"long_name": "grid row j, from the south"},
                                 _NO_FILL),
                "x": xr.Variable("x", np.arange(1, g.nx + 1), {"long_name": "grid column i"}, _NO_FILL),
            }
        if self.valid is not None:
            # Hours since one epoch, so that files joined along time agree.
            coords["time"] = xr.Variable("time", np.array([_hours(self.valid)]),
                                         {"standard_name": "time", "long_name": "valid time", "axis": "T",
                                          "units": TIME_UNITS, "calendar": "standard"}, _NO_FILL)
        if self.valid is not None and self.reference is not None:
            # Along time, as the valid time: files joined along time keep
            # each time's own reference time and forecast period.
            coords["forecast_reference_time"] = xr.Variable(
                "time", np.array([_hours(self.reference)]),
                {"standard_name": "forecast_reference_time", "long_name": "forecast reference time",
                 "units": TIME_UNITS, "calendar": "standard"}, _NO_FILL)
            coords["forecast_period"] = xr.Variable(
                "time", np.array([_hours(self.valid) - _hours(self.reference)]),
                {"standard_name": "forecast_period", "long_name": "forecast period", "units": "hours"}, _NO_FILL)
        return coords

    def close(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
