import os

import numpy as np
import pytest

import fixture
from i2m_view import GdsinfoError, WorkFileError, open_work_file, read_gdsinfo
from i2m_view.reader import TimeWarning

NZ = fixture.NZ


def expected(records, first, count=None):
    """Records as the dataset shows them: -99999.0 as NaN."""
    r = records[first - 1:first - 1 + (count or 1)].astype(np.float64)
    r[r == -99999.0] = np.nan
    return r if count else r[0]


def test_dimensions_and_coordinates(work_file):
    ds = open_work_file(work_file)
    assert dict(ds.sizes) == {"level": 3, "lat": 3, "lon": 4}
    for v in ("uw", "vw", "ht", "qnew2", "tp"):
        assert ds[v].dims == ("level", "lat", "lon")
    for v in ("lsm", "mslp", "psfc", "topo", "soilt1", "soilm1", "soilt4", "soilm4"):
        assert ds[v].dims == ("lat", "lon")
    assert len(ds.data_vars) == 17
    assert ds["level"].values.tolist() == [1000.0, 975.0, 950.0]
    assert ds["level"].attrs["units"] == "hPa"
    assert ds["lat"].values.tolist() == [10.0, 11.0, 12.0]  # south to north
    assert ds["lon"].values.tolist() == [-20.0, -19.0, -18.0, -17.0]
    assert ds["lat"].attrs["units"] == "degrees_north"
    assert ds.attrs["kgds"].tolist()[:11] == fixture.KGDS[:11]


def test_values_with_missing_as_nan(work_file):
    ds = open_work_file(work_file)
    r = fixture.records()
    for f, v in enumerate(("uw", "vw", "ht", "qnew2", "tp")):
        np.testing.assert_array_equal(ds[v].values, expected(r, f * NZ + 1, NZ))
    for s, v in enumerate(("lsm", "mslp", "psfc", "topo", "soilt1", "soilm1", "soilt2", "soilm2", "soilt3",
                           "soilm3", "soilt4", "soilm4"), start=1):
        np.testing.assert_array_equal(ds[v].values, expected(r, 5 * NZ + s))
    # The points the pair marks, by coordinate.
    assert ds["ht"].sel(level=975, lat=11, lon=-18) == r[2 * NZ + 1, 1, 2]
    assert np.isnan(ds["uw"].sel(level=975, lat=11, lon=-18))
    assert ds["vw"].sel(level=950).isnull().sum() == 11
    assert ds["vw"].sel(level=950, lat=10, lon=-20).notnull()
    assert np.isnan(ds["tp"].sel(level=950, lat=12, lon=-20))
    assert np.isnan(ds["qnew2"].sel(level=1000, lat=10, lon=-17))
    assert np.isnan(ds["qnew2"].sel(level=1000, lat=11, lon=-17))
    assert np.isnan(ds["psfc"].sel(lat=11, lon=-19))
    # 0.0 in the surface slots is a value, not a gap.
    assert (ds["soilm4"].sel(lat=11) == 0.0).all()
    assert ds["soilt1"].sel(lat=12, lon=-18) == 0.0
    assert ds["mslp"].sel(lat=12, lon=-17) == 0.0
    assert ds["tp"].dtype == np.float32


def test_units_and_names(work_file):
    ds = open_work_file(work_file)
    units = {"uw": "m/s", "vw": "m/s", "ht": "m", "qnew2": "kg/kg", "tp": "K", "lsm": "1", "mslp": "hPa",
             "psfc": "hPa", "topo": "m", "soilt1": "K", "soilm1": "1"}
    for v, u in units.items():
        assert ds[v].attrs["units"] == u, v
    assert ds["soilt2"].attrs["long_name"] == "Soil temperature, layer 2"
    assert ds["mslp"].attrs["long_name"] == "Mean sea-level pressure"
    assert ds["tp"].attrs["standard_name"] == "air_temperature"
    assert ds["tp"].attrs["first_record"] == 4 * NZ + 1
    assert ds["uw"].encoding["_FillValue"] == -99999.0


def test_records_are_read_from_the_file_when_used(work_file):
    ds = open_work_file(work_file)
    # tp, 975 hPa, point (2, 1), rewritten after the dataset was opened.
    offset = ((4 * NZ + 1) * 12 + 0 * 4 + 1) * 4
    with open(work_file, "r+b") as f:
        f.seek(offset)
        f.write(np.array([123.5], dtype="<f4").tobytes())
    assert ds["tp"].sel(level=975, lat=10, lon=-19) == 123.5


def test_a_known_time_leads_every_field(work_file, tmp_path):
    ds = open_work_file(work_file, time="2011101106", reference_time="2011100800")
    assert ds["tp"].dims == ("time", "level", "lat", "lon")
    assert ds["soilm4"].dims == ("time", "lat", "lon")
    assert ds["time"].values.tolist() == [np.datetime64("2011-10-11T06:00", "ns").astype(int)]
    assert ds["forecast_reference_time"].values == np.datetime64("2011-10-08T00:00")
    r = fixture.records()
    np.testing.assert_array_equal(ds["tp"].isel(time=0).values, expected(r, 4 * NZ + 1, NZ))
    np.testing.assert_array_equal(ds["soilm4"].values[0], expected(r, 5 * NZ + 12))
    assert ds["tp"].isel(time=slice(1, 1)).values.shape == (0, NZ, 3, 4)


@pytest.mark.parametrize("adate, time", [
    ("2011101106\n", "2011-10-11T06"),
    ("2011101106", "2011-10-11T06"),
    (" 2011101106 \r\n", "2011-10-11T06"),
    ("201110110\n", None),
    ("20111011060000000000\n", None),
    ("201110110030\n", None),
    ("2011101106 extra\n", None),
    ("2011133106\n", None),
    ("2011103024\n", None),
    ("now\n", None),
    ("today\n", None),
    ("", None),
    ("\x00\xff" * 200, None),
    # Every byte counts, after the 256th too; blanks are spaces and tabs only.
    ("\t2011101106\t\n", "2011-10-11T06"),
    ("2011101106" + " " * 4000 + "\n", "2011-10-11T06"),
    ("2011101106" + " " * 300 + "x\n", None),
    ("2011101106" + " " * 5000 + "\n", None),
    ("2011101106\xa0\n", None),
    ("\xa02011101106\n", None),
    ("\x1c2011101106\n", None),
    ("2011101106\x0b\n", None),
    ("2011101106\x00", None),
    ("2011101106\n\n", None),
    ("2011101106\n2011101112\n", None),
    ("\n2011101106\n", None),
])
def test_adate_is_read_strictly_else_ignored_with_a_warning(work_file, tmp_path, adate, time):
    (tmp_path / "adate.txt").write_bytes(adate.encode("latin-1"))
    if time is None:
        with pytest.warns(TimeWarning, match=r"adate.txt: .*not a time YYYYMMDDHH; the time is left out"):
            ds = open_work_file(work_file)
        assert "time" not in ds.dims
    else:
        ds = open_work_file(work_file)
        assert ds["time"].values[0] == np.datetime64(time)


def test_adate_that_is_no_regular_file_is_ignored_without_waiting(work_file, tmp_path):
    os.mkfifo(tmp_path / "adate.txt")  # no writer: opening it to read would wait
    with pytest.warns(TimeWarning, match="adate.txt: not a regular file; the time is left out"):
        ds = open_work_file(work_file)
    assert "time" not in ds.dims


@pytest.mark.parametrize("files, time, reference", [
    # A batch's pair: both time files beside it.
    ({"adate.txt": "2011101106\n", "reftime.txt": "2011100806\n"}, None, "2011-10-08T06"),
    # The reference time belongs to the valid time beside it, not to one given.
    ({"adate.txt": "2011101106\n", "reftime.txt": "2011100806\n"}, "2011101112", None),
    ({"reftime.txt": "2011100806\n"}, None, None),
])
def test_the_reference_time_comes_with_the_valid_time_beside_the_pair(work_file, tmp_path, files, time, reference):
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    ds = open_work_file(work_file, time=time)
    if reference is None:
        assert "forecast_reference_time" not in ds.variables
    else:
        assert ds["forecast_reference_time"].values.tolist() == [np.datetime64(reference, "ns").astype(int)]
        assert ds["forecast_period"].values.tolist() == [np.timedelta64(72, "h").astype("m8[ns]").astype(int)]


def test_a_reference_time_file_that_holds_no_time_is_ignored_with_a_warning(work_file, tmp_path):
    (tmp_path / "adate.txt").write_text("2011101106\n")
    (tmp_path / "reftime.txt").write_text("soon\n")
    with pytest.warns(TimeWarning, match=r"reftime.txt: 'soon' is not a time YYYYMMDDHH"):
        ds = open_work_file(work_file)
    assert ds["time"].values[0] == np.datetime64("2011-10-11T06")
    assert "forecast_reference_time" not in ds.variables


def test_a_given_time_wins_over_adate_and_is_checked(work_file, tmp_path):
    (tmp_path / "adate.txt").write_text("2011101106\n")
    assert open_work_file(work_file, time="2012010212")["time"].values[0] == np.datetime64("2012-01-02T12")
    with pytest.raises(ValueError, match="the valid time: '2012-01-02T12' is not a time YYYYMMDDHH"):
        open_work_file(work_file, time="2012-01-02T12")
    (tmp_path / "adate.txt").unlink()
    with pytest.raises(ValueError, match="a forecast reference time needs a valid time"):
        open_work_file(work_file, reference_time="2011100800")


def test_unequal_steps_give_each_axis_its_own(work_file, tmp_path):
    fixture.unequal_steps(tmp_path)  # 0.5 degrees between rows, 1 between columns
    ds = open_work_file(work_file)
    assert ds["lat"].values.tolist() == [10.0, 10.5, 11.0]
    assert ds["lon"].values.tolist() == [-20.0, -19.0, -18.0, -17.0]
    g = read_gdsinfo(tmp_path / "fx.MULwrk.gdsinfo")
    assert g.nearest_point(10.9, -19.2) == (2, 3)
    assert g.nearest_point(11.3, -19.0) is None


def test_a_file_that_shrinks_after_the_open_is_reported_not_a_crash(work_file):
    ds = open_work_file(work_file)
    os.truncate(work_file, os.path.getsize(work_file) // 2)
    ds["uw"].isel(level=0).values  # the first records are still there
    with pytest.raises(WorkFileError, match="ends early: the file shrank while it was read"):
        ds["soilm4"].values


def test_explicit_grid_description_file(work_file, tmp_path):
    other = tmp_path / "grid.txt"
    other.write_text((tmp_path / "fx.MULwrk.gdsinfo").read_text())
    (tmp_path / "fx.MULwrk.gdsinfo").unlink()
    ds = open_work_file(work_file, other)
    assert ds.attrs["grid_description_file"] == str(other)
    with pytest.raises(FileNotFoundError):
        open_work_file(work_file)


@pytest.mark.parametrize("size, holds", [(26 * 48, "; the file holds 26 records"),
                                         (28 * 48, "; the file holds 28 records"),  # one record more
                                         (27 * 48 + 4, ""), (27 * 48 - 4, ""), (0, "; the file holds 0 records")])
def test_work_file_of_the_wrong_size(work_file, size, holds):
    with open(work_file, "r+b") as f:
        f.truncate(size)
    with pytest.raises(WorkFileError) as e:
        open_work_file(work_file)
    assert str(e.value).endswith(f"{size} bytes, but {work_file}.gdsinfo describes 27 records of 48 bytes, "
                                 f"1296 bytes{holds}")


def test_grid_description_that_does_not_parse(work_file, tmp_path):
    g = tmp_path / "fx.MULwrk.gdsinfo"
    g.write_text(g.read_text().replace("Topography", "Orography"))
    with pytest.raises(GdsinfoError, match="line 33: expected the label \"Topography \\(m\\)\""):
        open_work_file(work_file)


def test_grid_of_another_type_has_index_coordinates(work_file, tmp_path):
    g = tmp_path / "fx.MULwrk.gdsinfo"
    g.write_text(g.read_text().replace("          0 kgds(1)", "          3 kgds(1)"))
    ds = open_work_file(work_file)
    assert ds["tp"].dims == ("level", "y", "x")
    assert ds["x"].values.tolist() == [1, 2, 3, 4]
    assert ds["tp"].sel(level=1000, y=1, x=1) == fixture.records()[4 * NZ, 0, 0]


def test_only_regular_files_are_read(work_file, tmp_path):
    os.mkfifo(tmp_path / "pipe.gdsinfo")
    with pytest.raises(OSError, match="pipe.gdsinfo: not a regular file"):
        open_work_file(work_file, tmp_path / "pipe.gdsinfo")
    (tmp_path / "dir.MULwrk").mkdir()
    with pytest.raises(OSError, match="dir.MULwrk: not a regular file"):
        open_work_file(tmp_path / "dir.MULwrk", str(work_file) + ".gdsinfo")
