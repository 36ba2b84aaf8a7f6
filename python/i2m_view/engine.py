"""The xarray engine "i2m": xr.open_dataset("anl.bin.MULwrk", engine="i2m")
gives the dataset that the NetCDF export writes. It hands xarray the work
file's raw variables with their encoding, so that mask_and_scale,
decode_times and drop_variables take effect as for any file, and the records
are read only when indexed. Registered through the entry point group
xarray.backends."""

import os
from collections.abc import Iterable
from typing import Any

import xarray as xr
from xarray.backends import BackendEntrypoint
from xarray.backends.store import StoreBackendEntrypoint

from i2m_common.chain import OUTPUT_TAG

from .reader import Time, open_store


class I2MBackendEntrypoint(BackendEntrypoint):
    description = "Input2ModelData model work files (*.MULwrk) with their grid description file"
    open_dataset_parameters = ("filename_or_obj", "mask_and_scale", "decode_times", "concat_characters",
                               "decode_coords", "drop_variables", "use_cftime", "decode_timedelta", "gdsinfo",
                               "time", "reference_time")

    def open_dataset(  # type: ignore[override]
            self, filename_or_obj: str | os.PathLike[str], *, mask_and_scale: bool = True,
            decode_times: bool = True, concat_characters: bool = True, decode_coords: bool = True,
            drop_variables: str | Iterable[str] | None = None, use_cftime: bool | None = None,
            decode_timedelta: bool | None = None, gdsinfo: str | os.PathLike[str] | None = None,
            time: Time | None = None, reference_time: Time | None = None) -> xr.Dataset:
        store = open_store(filename_or_obj, gdsinfo, time, reference_time)
        try:
            return StoreBackendEntrypoint().open_dataset(
                store, mask_and_scale=mask_and_scale, decode_times=decode_times,
                concat_characters=concat_characters, decode_coords=decode_coords,
                drop_variables=drop_variables, use_cftime=use_cftime, decode_timedelta=decode_timedelta)
        except BaseException:
            store.close()
            raise

    def guess_can_open(self, filename_or_obj: Any) -> bool:
        try:
            return os.fspath(filename_or_obj).endswith("." + OUTPUT_TAG)
        except TypeError:
            return False
