import os
import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray as xr

from i2m_view import export, open_work_file
from i2m_view.__main__ import main

TIMES = ("2011101100", "2011101106", "2011101112")
STAMPS = ("2011-10-11T00:00:00", "2011-10-11T06:00:00", "2011-10-11T12:00:00")


def tool(name):
    """The path of a command-line tool; absent, the test is skipped, but not in CI."""
    found = shutil.which(name)
    if found is None:
        if os.environ.get("CI") == "true":
            pytest.fail(f"{name} is not installed")
        pytest.skip(f"{name} is not installed")
    return found


@pytest.fixture
def exports(work_file, tmp_path, monkeypatch):
    """Three exports of the fixture at three valid times, the latest first."""
    monkeypatch.chdir(tmp_path)
    names = []
    for t in reversed(TIMES):
        names.append(f"fx{t}.nc")
        assert main(["export", "fx.MULwrk", "--time", t, "--reference-time", "2011100800", "-o", names[-1]]) == 0
    return names


def test_cf_layout(exports, tmp_path):
    with netCDF4.Dataset(tmp_path / exports[0]) as nc:
        assert nc.Conventions == "CF-1.8"
        assert nc.dimensions["time"].isunlimited() and len(nc.dimensions["time"]) == 1
        time = nc["time"]
        assert (time.standard_name, time.units, time.calendar, time.axis) == (
            "time", "hours since 1970-01-01", "standard", "T")
        assert time[:].tolist() == [(np.datetime64("2011-10-11T12") - np.datetime64("1970-01-01T00")).astype(int)]
        assert nc["forecast_reference_time"].standard_name == "forecast_reference_time"
        level = nc["level"]
        assert (level.standard_name, level.units, level.positive) == ("air_pressure", "hPa", "down")
        assert (nc["lat"].standard_name, nc["lat"].units) == ("latitude", "degrees_north")
        assert (nc["lon"].standard_name, nc["lon"].units) == ("longitude", "degrees_east")
        for name in ("time", "level", "lat", "lon", "forecast_reference_time"):
            assert "_FillValue" not in nc[name].ncattrs(), name
        tp, soil = nc["tp"], nc["soilm1"]
        assert tp.dimensions == ("time", "level", "lat", "lon")
        assert (tp.standard_name, tp.long_name, tp.units, tp._FillValue) == (
            "air_temperature", "Air temperature", "K", np.float32(-99999.0))
        assert "standard_name" not in soil.ncattrs() and (soil.long_name, soil.units) == ("Soil moisture, layer 1", "1")
        history = nc.history
    assert ": i2m-view export fx.MULwrk --time 2011101112 --reference-time 2011100800 -o fx2011101112.nc (i2m-view " \
        in history
    assert "netCDF4 " in history and "NetCDF " in history and "\n" not in history


def test_xarray_reads_back_the_work_file(exports, tmp_path):
    with xr.open_dataset(tmp_path / exports[1]) as back:
        assert back.attrs.pop("history")
        xr.testing.assert_identical(back, open_work_file("fx.MULwrk", time=TIMES[1], reference_time="2011100800"))
        assert back["tp"].encoding["_FillValue"] == -99999.0


def test_cdo_joins_the_times_and_lists_every_field_with_its_unit(exports, tmp_path):
    cdo = tool("cdo")
    run = dict(cwd=tmp_path, capture_output=True, text=True, check=True)
    merged = subprocess.run([cdo, "mergetime"] + exports + ["merged.nc"], **run)
    assert "Warning" not in merged.stderr
    assert subprocess.run([cdo, "-s", "showtimestamp", "merged.nc"], **run).stdout.split() == list(STAMPS)
    info = subprocess.run([cdo, "sinfon", exports[0]], **run)
    assert "Warning" not in info.stderr
    names = [line.split(":")[-1].strip() for line in info.stdout.splitlines() if "instant" in line]
    # The reference time is one value per time to CDO, which it carries as data.
    assert names == sorted(["uw", "vw", "ht", "qnew2", "tp", "lsm", "mslp", "psfc", "topo", "soilt1", "soilm1",
                            "soilt2", "soilm2", "soilt3", "soilm3", "soilt4", "soilm4", "forecast_reference_time"])
    fields = ["-delname,forecast_reference_time", exports[0]]
    shown = [subprocess.run([cdo, "-s", what, *fields], **run).stdout.split() for what in ("showname", "showunit")]
    assert dict(zip(*shown)) == {"uw": "m/s", "vw": "m/s", "ht": "m", "qnew2": "kg/kg", "tp": "K", "lsm": "1",
                                 "mslp": "hPa", "psfc": "hPa", "topo": "m", "soilt1": "K", "soilm1": "1",
                                 "soilt2": "K", "soilm2": "1", "soilt3": "K", "soilm3": "1", "soilt4": "K",
                                 "soilm4": "1"}


# Two times of two forecasts: 72 h after one reference time, 6 h after the next.
FORECASTS = (("2011101100", "2011100800", 72), ("2011101106", "2011101100", 6))


def test_merges_keep_each_times_reference_time_and_forecast_period(work_file, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    names = []
    for valid, reference, _ in FORECASTS:
        names.append(f"fx{valid}.nc")
        assert main(["export", "fx.MULwrk", "--time", valid, "--reference-time", reference, "-o", names[-1]]) == 0
    run = dict(cwd=tmp_path, capture_output=True, text=True, check=True)
    assert subprocess.run([tool("cdo"), "mergetime", *names, "cdo.nc"], **run).stderr.count("Warning") == 0
    subprocess.run([tool("ncrcat"), *names, "nco.nc"], **run)
    want_references = [np.datetime64(f"{r[:4]}-{r[4:6]}-{r[6:8]}T{r[8:]}", "ns") for _, r, _ in FORECASTS]
    want_periods = [np.timedelta64(h, "h") for _, _, h in FORECASTS]
    # CDO keeps the forecast period under its own name, leadtime.
    for merged, period in (("cdo.nc", "leadtime"), ("nco.nc", "forecast_period")):
        with xr.open_dataset(tmp_path / merged) as ds:
            np.testing.assert_array_equal(ds["forecast_reference_time"].values, want_references, merged)
            np.testing.assert_array_equal(ds[period].values, want_periods, merged)
    with xr.open_mfdataset(names) as joined:
        assert {"forecast_reference_time", "forecast_period"} <= set(joined.coords)
        assert joined["forecast_reference_time"].dims == joined["forecast_period"].dims == ("time",)
        np.testing.assert_array_equal(joined["forecast_period"].values, want_periods)
    with netCDF4.Dataset(tmp_path / names[0]) as nc:
        assert (nc["forecast_period"].standard_name, nc["forecast_period"].units) == ("forecast_period", "hours")
        assert nc["forecast_reference_time"].dimensions == ("time",)


def test_ncrcat_joins_the_times(exports, tmp_path):
    subprocess.run([tool("ncrcat")] + exports[::-1] + ["joined.nc"], cwd=tmp_path, check=True, capture_output=True)
    with xr.open_dataset(tmp_path / "joined.nc") as joined:
        assert joined["time"].values.tolist() == [np.datetime64(s, "ns").astype(int) for s in STAMPS]
        assert joined["tp"].shape == (3, 3, 3, 4)
        np.testing.assert_array_equal(joined["tp"].values[2], open_work_file("fx.MULwrk")["tp"].values)


def test_python_call_takes_adate_and_writes_whole(work_file, tmp_path):
    (tmp_path / "adate.txt").write_text("2011101106\n")
    out = tmp_path / "fx.nc"
    assert export(work_file, out) == out
    with xr.open_dataset(out) as back:
        assert back["time"].values[0] == np.datetime64("2011-10-11T06")
        assert "forecast_reference_time" not in back
        assert f": i2m_view.export({str(work_file)!r}, {str(out)!r}) (i2m-view " in back.attrs["history"]
    assert sorted(os.listdir(tmp_path)) == ["adate.txt", "fx.MULwrk", "fx.MULwrk.gdsinfo", "fx.nc"]


# The NetCDF library failing on the image in memory, as it does when memory
# runs out: at its start or while it writes.
@pytest.mark.parametrize("error", [OSError(-33, "NetCDF: Not a valid ID"), RuntimeError("NetCDF: HDF error")])
def test_the_library_failing_in_memory_is_out_of_memory(work_file, tmp_path, monkeypatch, capsys, error):
    monkeypatch.chdir(tmp_path)

    def failing(*_args, **_kwargs):
        raise error

    monkeypatch.setattr(netCDF4, "Dataset", failing)
    assert main(["export", "fx.MULwrk", "--time", "2011101100", "-o", "fx.nc"]) == 1
    assert capsys.readouterr().err == "i2m-view: out of memory\n"
    assert sorted(os.listdir(tmp_path)) == ["fx.MULwrk", "fx.MULwrk.gdsinfo"]
