"""The engine reads only what an index asks for: on a work file of a
gigabyte, one level of one field is one record read from the disk."""
import os

import numpy as np
import pytest
import xarray as xr

import fixture
from i2m_view import open_work_file
from i2m_view.engine import I2MBackendEntrypoint

NX = NY = 1000
RECORD = 4 * NX * NY
ROW = 4 * NX
LEVELS = list(range(1000, 0, -20))  # 50 levels, 1000 to 20 hPa


def bytes_read():
    """What this process has read from files so far."""
    try:
        with open("/proc/self/io") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("rchar:"))
    except OSError:
        pytest.skip("no /proc/self/io")


@pytest.fixture
def big(tmp_path):
    path = fixture.big_pair(tmp_path, NX, NY, LEVELS)
    assert path.stat().st_size > 10**9
    return path


def needs_dask():
    try:
        import dask  # noqa: F401
    except ImportError:
        if os.environ.get("CI") == "true":
            pytest.fail("python3-dask is not installed")
        pytest.skip("python3-dask is not installed")


def read_by(ds, take):
    """The bytes read to compute take(ds), once a row of another field has loaded whatever the code path
    needs."""
    ds["lsm"].isel(lat=0).values
    before = bytes_read()
    take(ds).values
    return bytes_read() - before


@pytest.mark.parametrize("take, read", [
    (lambda ds: ds["tp"].sel(level=500), RECORD),
    (lambda ds: ds["uw"].isel(level=[3, 40]), 2 * RECORD),  # two records, not the 38 between them
    (lambda ds: ds["ht"].isel(level=slice(10, 13)), 3 * RECORD),
    (lambda ds: ds["tp"].sel(level=500).isel(lat=slice(100, 110)), 10 * ROW),
    (lambda ds: ds["qnew2"].isel(level=0, lat=7, lon=9), ROW),
    (lambda ds: ds["psfc"], RECORD),
])
def test_an_index_reads_only_its_records_and_rows(big, take, read):
    with xr.open_dataset(big, engine=I2MBackendEntrypoint) as ds:
        done = read_by(ds, take)
    assert read <= done < read + (64 << 10)


def test_dask_reads_a_chunk_a_record(big):
    needs_dask()
    with xr.open_mfdataset([big], engine=I2MBackendEntrypoint) as ds:
        assert ds["tp"].data.chunksize == (1, NY, NX)
        done = read_by(ds, lambda ds: ds["tp"].sel(level=500))
    assert RECORD <= done < RECORD + (64 << 10)


@pytest.mark.parametrize("flags, check", [
    ({}, lambda ds: np.isnan(ds["uw"].sel(level=975, lat=11, lon=-18)) and ds["uw"].encoding["_FillValue"] == -99999.0
     and ds["time"].values[0] == np.datetime64("2011-10-11T06")),
    ({"mask_and_scale": False}, lambda ds: ds["uw"].sel(level=975, lat=11, lon=-18) == -99999.0
     and ds["uw"].attrs["_FillValue"] == -99999.0 and ds["uw"].dtype == np.float32),
    ({"decode_times": False}, lambda ds: ds["time"].values.tolist() == [366198.0]
     and ds["time"].attrs["units"] == "hours since 1970-01-01 00:00:00" and ds["time"].attrs["calendar"] == "standard"
     and ds["forecast_reference_time"].values == 366144.0),
    ({"drop_variables": ["tp", "lsm"]}, lambda ds: "tp" not in ds and "lsm" not in ds and "uw" in ds),
])
def test_xarray_decodes_as_it_is_told(work_file, flags, check):
    with xr.open_dataset(work_file, engine=I2MBackendEntrypoint, time="2011101106", reference_time="2011100900",
                         **flags) as ds:
        assert check(ds)


def test_open_mfdataset_joins_the_times_of_a_batch(work_file, tmp_path):
    """With the time beside each work file (adate.txt), by coordinates; a batch's pairs lie without one,
    joined along a new time."""
    needs_dask()
    paths = []
    for time in ("2011101106", "2011101100"):
        (tmp_path / time).mkdir()
        paths.append(fixture.write_fixture(tmp_path / time))
    for path, time in zip(paths, ("2011101106", "2011101100")):
        (path.parent / "adate.txt").write_text(time + "\n")
    with xr.open_mfdataset(paths, engine=I2MBackendEntrypoint) as ds:
        assert ds["time"].values.tolist() == [np.datetime64(t, "ns").astype(int) for t in ("2011-10-11T00",
                                                                                           "2011-10-11T06")]
        assert ds["tp"].chunks is not None and ds["tp"].shape == (2, 3, 3, 4)
        np.testing.assert_array_equal(ds["tp"].isel(time=1).values, open_work_file(work_file)["tp"].values)
    for path in paths:
        (path.parent / "adate.txt").unlink()
    with xr.open_mfdataset(paths, engine=I2MBackendEntrypoint, combine="nested", concat_dim="time") as ds:
        assert ds["soilm4"].shape == (2, 3, 4)
