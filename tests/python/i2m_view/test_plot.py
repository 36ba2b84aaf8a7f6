import struct

import numpy as np
import pytest

import fixture

from i2m_view import names, open_work_file
from i2m_view.plot import MAP_SIZE, PROFILE_SIZE, map_figure, plot_map, plot_profile


def png_size(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert len(data) > 10000  # a picture, not an empty canvas
    return struct.unpack(">II", data[16:24])


@pytest.mark.parametrize("var, level", [("tp", 975.0), ("uw", 975.0), ("vw", 950.0), ("lsm", None),
                                        ("soilm1", None), ("soilm4", None), ("mslp", None)])
def test_map_is_a_png_of_the_fixed_size(work_file, tmp_path, var, level):
    out = tmp_path / f"{var}.png"
    assert plot_map(open_work_file(work_file), var, level, out) == out
    assert png_size(out) == MAP_SIZE


def test_map_level_must_be_one_of_the_file(work_file, tmp_path):
    ds = open_work_file(work_file)
    with pytest.raises(ValueError, match="no level at 700 hPa; the levels are 1000, 975, 950"):
        plot_map(ds, "tp", 700, tmp_path / "x.png")
    with pytest.raises(ValueError, match="tp is a 3D field: give a level in hPa"):
        plot_map(ds, "tp", None, tmp_path / "x.png")
    with pytest.raises(ValueError, match="lsm is a surface field: it has no level"):
        plot_map(ds, "lsm", 975, tmp_path / "x.png")


def test_profile_is_a_png_of_the_fixed_size(work_file, tmp_path):
    out = tmp_path / "p.png"
    plot_profile(open_work_file(work_file), 2, 3, out)
    assert png_size(out) == PROFILE_SIZE
    with pytest.raises(ValueError, match=r"grid point \(5, 1\) is outside the 4 x 3 grid"):
        plot_profile(open_work_file(work_file), 5, 1, out)


@pytest.mark.parametrize("var, level, title", [
    ("tp", 975.0, "Air temperature (°C) at 975 hPa, valid 2011-10-11 06 UTC"),
    ("mslp", None, "Mean sea-level pressure (hPa), valid 2011-10-11 06 UTC"),
    ("soilt1", None, "Soil temperature, layer 1, 0-40 cm (°C), valid 2011-10-11 06 UTC"),
    ("soilm3", None, "Soil moisture, layer 3, 40-200 cm (fraction), valid 2011-10-11 06 UTC"),
    ("lsm", None, "Land-sea mask, valid 2011-10-11 06 UTC"),
])
def test_title_names_field_level_time_and_unit(work_file, var, level, title):
    fig, _ = map_figure(open_work_file(work_file, time="2011101106"), var, level)
    assert fig._suptitle.get_text() == title


def test_title_says_when_the_time_is_unknown(work_file):
    fig, _ = map_figure(open_work_file(work_file), "psfc")
    assert fig._suptitle.get_text() == "Surface pressure (hPa), valid time unknown"


def test_soil_maps_mask_the_sea(work_file):
    # Land is (3..4, 2..3); soilt1 is empty (0.0) on the northern row.
    fig, _ = map_figure(open_work_file(work_file), "soilt1")
    ax = fig.axes[0]
    field = ax.collections[0].get_array().reshape(3, 4)
    assert field.mask.tolist() == [[True] * 4, [True, True, False, False], [True] * 4]
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert "sea (land-sea mask 0), not shown" in labels
    assert "0.0, empty soil cell: 2 points" in labels
    assert ax.get_title().endswith("over land: min 8.52596, max 15.675, mean 12.1005 °C; depths from gfs.table")
    fig, _ = map_figure(open_work_file(work_file), "topo")
    assert "sea (land-sea mask 0), not shown" not in [t.get_text() for t in fig.axes[0].get_legend().get_texts()]


@pytest.mark.parametrize("name, var", [("tp", "tp"), ("t", "tp"), ("air_temperature", "tp"), ("gh", "ht"),
                                       ("z", "ht"), ("q", "qnew2"), ("u", "uw"), ("v", "vw"),
                                       ("surface_air_pressure", "psfc")])
def test_fields_go_by_their_grib_and_cf_names(name, var):
    assert names.resolve(name) == var


def test_soil_temperature_names_no_layer():
    with pytest.raises(ValueError, match="no field 'soil_temperature'"):
        names.resolve("soil_temperature")


@pytest.mark.parametrize("var, first", [("uw", 1), ("ht", 2 * 3 + 1), ("tp", 4 * 3 + 1)])
def test_the_subtitle_names_the_record_drawn(work_file, var, first):
    r = fixture.records()
    for k, level in enumerate((1000.0, 975.0, 950.0)):
        fig, _ = map_figure(open_work_file(work_file), var, level, kelvin=True, scale="own")
        title = fig.axes[0].get_title()
        assert title.startswith(f"fx.MULwrk, record {first + k}:  "), title
        # The values drawn are those of that record.
        values = r[first + k - 1].astype(np.float64)
        values = values[(values != -99999.0) & np.isfinite(values)]
        assert f"min {values.min():.6g}, max {values.max():.6g}" in title
    fig, _ = map_figure(open_work_file(work_file), "soilm4")
    assert fig.axes[0].get_title().startswith("fx.MULwrk, record 27:  ")


def test_the_profile_shows_the_height_against_the_standard_atmosphere(work_file, monkeypatch):
    from i2m_view import plot
    assert plot.standard_height([1000, 850, 500, 250, 100, 50, 10]).round().tolist() == [
        111, 1457, 5574, 10363, 16180, 20576, 31055]  # ICAO's table
    monkeypatch.setattr(plot, "_save", lambda fig, output: fig)
    fig = plot_profile(open_work_file(work_file), 2, 3)
    ds = open_work_file(work_file).isel(lat=2, lon=1)
    temperature, height = fig.axes[1].lines[0], fig.axes[3].lines[0]
    np.testing.assert_allclose(temperature.get_xdata(), ds["tp"].values - 273.15, rtol=1e-6)
    np.testing.assert_allclose(height.get_xdata(), ds["ht"].values - plot.standard_height([1000, 975, 950]))
    assert [a.get_xlabel() for a in fig.axes[1::2]] == ["Temperature (°C)", "Height − ICAO standard (m)"]
