import numpy as np
import pytest

import programs
from i2m_view import open_work_file
from i2m_view.sounding import (SIZE, TOP, dew_point, dry_adiabat, mixing_ratio_line, moist_adiabats,
                               saturation_vapour_pressure, sounding_figure)
from test_plot import png_size


def test_dew_point_from_specific_humidity_and_pressure():
    # 10 g/kg at 1000 hPa: a vapour pressure of 15.98 hPa, saturated at 14.0 °C.
    assert dew_point(np.array([0.01]), np.array([1000.0]))[0] == pytest.approx(14.0, abs=0.05)
    q, p = np.array([0.0005, 0.004, 0.018]), np.array([500.0, 850.0, 1000.0])
    e = q * p / (0.622 + 0.378 * q)
    np.testing.assert_allclose(saturation_vapour_pressure(dew_point(q, p)), e, rtol=1e-9)
    assert np.isnan(dew_point(np.array([0.0, -1.0]), np.array([900.0, 900.0]))).all()
    # A line of saturation mixing ratio w is the dew point of that much vapour.
    w = 7.0
    assert mixing_ratio_line(w, np.array([700.0]))[0] == pytest.approx(
        dew_point(np.array([w / (1000 + w)]), np.array([700.0]))[0])


def test_adiabats():
    p = np.array([1050.0, 1000.0, 850.0, 500.0, 300.0])
    dry = dry_adiabat(20.0, p)
    # Potential temperature 293.15 K: 240.5 K at 500 hPa.
    assert dry[1] == pytest.approx(20.0) and dry[3] == pytest.approx(240.5 - 273.15, abs=0.1)
    moist = moist_adiabats(np.array([20.0]), p)[0]
    assert moist[1] == pytest.approx(20.0)
    # Saturated air cools more slowly than dry air going up, and warms more slowly going down.
    assert (moist[2:] > dry[2:]).all() and moist[0] < dry[0]
    # The pseudo-adiabat of 20 °C at 1000 hPa crosses 500 hPa near -8 °C.
    assert -10.0 < moist[3] < -7.0


def test_sounding_marks_the_levels_below_the_ground_and_has_every_wind(gfs_window):
    ds = open_work_file(gfs_window["2011101100"])
    psfc = ds["psfc"].isel(time=0).values
    j, i = np.unravel_index(np.nanargmin(psfc), psfc.shape)  # the highest ground of the window
    p = ds["level"].values
    below = int((p > psfc[j, i]).sum())
    assert below >= 3
    fig, name = sounding_figure(ds, int(i) + 1, int(j) + 1)
    assert name == f"{gfs_window['2011101100'].name}.sounding.{i + 1}.{j + 1}.png"
    ax, side = fig.axes
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert f"below the surface ({psfc[j, i]:.1f} hPa): {below} level(s), hollow" in labels
    hollow = [line for line in ax.lines if line.get_markerfacecolor() == "white"]
    assert [int(np.isfinite(line.get_xdata()).sum()) for line in hollow] == [below, below]
    (barbs,) = side.collections[-1:]
    assert len(barbs.get_offsets()) == int((p >= TOP).sum())


def test_the_sounding_command_draws_at_a_place(gfs_window, tmp_path):
    script = programs.make(tmp_path)
    work = gfs_window["2011101100"]
    done = programs.run(script, ["sounding", str(work), "--latlon", "46,8"], tmp_path)
    # 46 N 8 E is column (8 + 30) / 2.5 + 1 = 16.2, row (46 - 20) / 2.5 + 1 = 11.4 of the window.
    assert (done.returncode, done.stdout, done.stderr) == (0, f"{work.name}.sounding.16.11.png\n", "")
    assert png_size(tmp_path / f"{work.name}.sounding.16.11.png") == SIZE
