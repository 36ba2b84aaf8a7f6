"""What the charts are drawn from besides the work file: the fixed scales,
GSHHG's coasts and borders, the soil layers of the mapping tables."""

import numpy as np
import pytest

from i2m_view import coasts, soil
from i2m_view.scales import default_scale


@pytest.mark.parametrize("var, level, kelvin, lo, hi, step", [
    ("tp", 500.0, False, -56, 4, 4),
    ("tp", 500.0, True, 217.15, 277.15, 4),
    ("ht", 500.0, False, 4800, 6000, 60),
    # Between tabled levels: interpolated in log-pressure, on the nearer interval.
    ("ht", 600.0, False, 3480, 4560, 30),
    ("tp", 975.0, False, -40, 40, 4),
    ("mslp", None, False, 960, 1050, 4),
    ("soilt3", None, False, -20, 35, 5),
    ("soilt3", None, True, 253.15, 308.15, 5),
])
def test_fixed_scales(var, level, kelvin, lo, hi, step):
    scale = default_scale(var, level, kelvin)
    assert (scale.lo, scale.hi, scale.step) == pytest.approx((lo, hi, step))


def test_an_interpolated_scale_lies_between_its_neighbours_on_whole_intervals():
    # The heights of ICAO's standard atmosphere (m) lie inside.
    standard = {975: 323, 950: 540, 900: 988, 800: 1949, 750: 2466, 650: 3591, 600: 4206, 550: 4865, 450: 6344,
                350: 8117, 70: 18442, 30: 23849, 20: 26481}
    for p, z in standard.items():
        scale = default_scale("ht", float(p))
        assert scale.lo % scale.step == 0 and scale.hi % scale.step == 0
        assert scale.lo < z < scale.hi, p
    assert default_scale("mslp").levels(1001.0, 1013.0) == [1004, 1008, 1012]
    assert default_scale("lsm") is None


def distance_to(lines, lat, lon):
    points = np.concatenate(lines)
    return float(np.min(np.hypot(points[:, 0] - lon, points[:, 1] - lat)))


@pytest.mark.parametrize("res", ["c", "l", "i"])
def test_gshhg_coasts_lie_where_the_coast_is(res):
    try:
        europe = coasts.lines("GSHHS", res, -12.0, 20.0, 35.0, 60.0)
    except coasts.NoCoastData:
        pytest.skip("no gmt-gshhg-low")
    tolerance = {"c": 0.3, "l": 0.1, "i": 0.05}[res]
    # Cabo da Roca, the Pointe du Raz, the Skagen spit; Vienna and Madrid lie inland.
    for lat, lon in ((38.78, -9.50), (48.04, -4.74), (57.73, 10.59)):
        assert distance_to(europe, lat, lon) < tolerance, (res, lat, lon)
    for lat, lon in ((48.21, 16.37), (40.42, -3.70)):
        assert distance_to(europe, lat, lon) > 1.0, (res, lat, lon)
    # The same coast a turn to the west, for a chart from 348 to 380 degrees east.
    shifted = coasts.lines("GSHHS", res, 348.0, 380.0, 35.0, 60.0)
    assert distance_to(shifted, 38.78, 360 - 9.50) < tolerance


def test_gshhg_borders_and_the_resolution_of_a_chart():
    try:
        borders = coasts.lines("border", "l", 0.0, 20.0, 40.0, 55.0)
    except coasts.NoCoastData:
        pytest.skip("no gmt-gshhg-low")
    # Basel, where France, Germany and Switzerland meet; not the Bodensee's middle of Germany.
    assert distance_to(borders, 47.59, 7.59) < 0.1
    assert distance_to(borders, 50.0, 10.0) > 1.0
    assert [coasts.resolution(span) for span in (357.5, 70.0, 10.0)] == ["c", "l", "i"]


@pytest.mark.parametrize("table, depths", [
    ("gfs", {"soilt1": (0, 40), "soilm2": (0, 40), "soilt3": (40, 200), "soilm4": (40, 200)}),
    ("ecmwf", {"soilt1": (0, 28), "soilm2": (0, 28), "soilt3": (28, 289), "soilm4": (28, 289)}),
    ("era5", {"soilt1": (0, 28), "soilm2": (0, 28), "soilt3": (28, 289), "soilm4": (28, 289)}),
    ("ifs-open", {"soilt1": (0, 28), "soilm2": (0, 28), "soilt3": (28, 289), "soilm4": (28, 289)}),
])
def test_soil_layers_are_named_by_the_mapping_table(table, depths):
    found = soil.layer_depths(table)
    assert {k: found[k] for k in depths} == depths
    assert soil.describe(found["soilt3"]) == f"{depths['soilt3'][0]}-{depths['soilt3'][1]} cm"


def test_a_table_of_ones_own_and_one_that_is_not_there(tmp_path):
    own = tmp_path / "mine.table"
    own.write_text("soilt12 t depthBelowLandLayer 0-5 - -\nsoilt12 t depthBelowLandLayer 5-15 - -\n")
    assert soil.layer_depths(str(own)) == {"soilt1": (0, 15), "soilt2": (0, 15)}
    with pytest.raises(soil.TableError, match=r"--table nosuch: no shipped table of that name \(there are: "
                                              r"ecmwf, era5, gfs, ifs-open\)"):
        soil.layer_depths("nosuch")
    own.write_text("soilt12 sot * 1:0-7 - -\nsoilt12 sot * 2:7-28 - -\n")
    assert soil.layer_depths(str(own)) == {"soilt1": (0, 28), "soilt2": (0, 28)}
    for layer in ("deep", "x:0-7", "1:deep"):
        own.write_text(f"soilm34 w x {layer} - -\n")
        message = f"line 1: soil layer '{layer}' is not TOP-BOTTOM or N:TOP-BOTTOM in cm"
        with pytest.raises(soil.TableError, match=message):
            soil.layer_depths(str(own))
