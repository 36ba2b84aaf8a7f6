"""The xarray engine "i2m": xr.open_dataset("anl.bin.MULwrk", engine="i2m")
gives the dataset that the NetCDF export writes. Registered through the
entry point group xarray.backends."""

import os

from xarray.backends import BackendEntrypoint

from .reader import open_work_file


class I2MBackendEntrypoint(BackendEntrypoint):
    description = "Input2ModelData model work files (*.MULwrk) with their grid description file"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "gdsinfo", "time", "reference_time")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, gdsinfo=None, time=None,
                     reference_time=None):
        ds = open_work_file(filename_or_obj, gdsinfo, time, reference_time)
        return ds.drop_vars(drop_variables or [], errors="ignore")

    def guess_can_open(self, filename_or_obj):
        try:
            return os.fspath(filename_or_obj).endswith(".MULwrk")
        except TypeError:
            return False
