import struct

import pytest

from i2m_view import names, open_work_file
from i2m_view.__main__ import main
from i2m_view.plot import MAP_SIZE, PROFILE_SIZE, plot_map, plot_profile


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


def test_commands_name_their_picture(work_file, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    assert main(["map", "fx.MULwrk", "tp", "--level", "975"]) == 0
    assert capsys.readouterr().out == "fx.MULwrk.tp.975hPa.png\n"
    assert png_size(tmp_path / "fx.MULwrk.tp.975hPa.png") == MAP_SIZE
    assert main(["profile", "fx.MULwrk", "--latlon", "11.8,-19.1", "-o", "p.png"]) == 0
    assert capsys.readouterr().out == "p.png\n"
    assert png_size(tmp_path / "p.png") == PROFILE_SIZE


def status_of(args):
    """The exit status of the command, whether it returns or exits."""
    try:
        return main(args)
    except SystemExit as e:
        return e.code


@pytest.mark.parametrize("args, status, message", [
    (["map", "fx.MULwrk", "tp", "--level", "700"], 2, "no level at 700 hPa"),
    (["map", "fx.MULwrk", "rain"], 2, "no field 'rain'; the fields are uw, vw"),
    (["profile", "fx.MULwrk", "--latlon", "40,0"], 2, "lat 40.000, lon 0.000 lies outside the grid"),
    (["profile", "fx.MULwrk", "-p", "2"], 2, "'2' is not two numbers separated by a comma"),
    (["profile", "fx.MULwrk"], 2, "one of the arguments -p/--point --latlon is required"),
    (["map", "nosuch.MULwrk", "lsm"], 2, "nosuch.MULwrk.gdsinfo"),
    (["map", "short.MULwrk", "lsm"], 1, "short.MULwrk: 4 bytes, but short.MULwrk.gdsinfo describes"),
])
def test_command_faults(work_file, tmp_path, monkeypatch, capsys, args, status, message):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "short.MULwrk").write_bytes(b"\0" * 4)
    (tmp_path / "short.MULwrk.gdsinfo").write_bytes((tmp_path / "fx.MULwrk.gdsinfo").read_bytes())
    assert status_of(args) == status
    assert message in capsys.readouterr().err


@pytest.mark.parametrize("name, var", [("tp", "tp"), ("t", "tp"), ("air_temperature", "tp"), ("gh", "ht"),
                                       ("z", "ht"), ("q", "qnew2"), ("u", "uw"), ("v", "vw"),
                                       ("surface_air_pressure", "psfc")])
def test_fields_go_by_their_grib_and_cf_names(name, var):
    assert names.resolve(name) == var


def test_soil_temperature_names_no_layer():
    with pytest.raises(ValueError, match="no field 'soil_temperature'"):
        names.resolve("soil_temperature")
