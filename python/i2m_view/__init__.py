"""Read the model work file and its grid description file, draw them and
write them as CF NetCDF.

The names below are imported on first use, so that the command line's
--help and --version start without numpy, xarray or matplotlib."""

import importlib

_WHERE = {
    "FIELDS_3D": "gdsinfo", "SLOTS": "gdsinfo", "GdsinfoError": "gdsinfo", "GridInfo": "gdsinfo",
    "parse_gdsinfo": "gdsinfo", "read_gdsinfo": "gdsinfo",
    "WorkFileError": "records", "open_work_file": "reader", "export": "netcdf",
}

__all__ = sorted(_WHERE)


def __getattr__(name):
    if name not in _WHERE:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(importlib.import_module(f".{_WHERE[name]}", __name__), name)
    globals()[name] = value
    return value
