import os
import resource
import shutil
import stat
import subprocess
import sys

import pytest

import fixture
import programs
from i2m_view import reader
from i2m_view.__main__ import _parser, main
from test_plot import png_size
from i2m_view.plot import MAP_SIZE, PROFILE_SIZE


def status_of(args):
    """The exit status of the command, whether it returns or exits."""
    try:
        return main(args)
    except SystemExit as e:
        return e.code


@pytest.fixture
def here(work_file, tmp_path, monkeypatch):
    """The fixture's folder as the working directory."""
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_commands_write_exactly_the_name_given(here, capsys):
    assert main(["map", "fx.MULwrk", "tp", "--level", "975"]) == 0
    assert capsys.readouterr().out == "fx.MULwrk.tp.975hPa.png\n"
    assert png_size(here / "fx.MULwrk.tp.975hPa.png") == MAP_SIZE
    for name in ("p.png", "picture", "p.tiff", "sub/p.PNG"):
        (here / "sub").mkdir(exist_ok=True)
        assert main(["profile", "fx.MULwrk", "--latlon", "11.8,-19.1", "-o", name]) == 0
        assert capsys.readouterr().out == name + "\n"
        assert png_size(here / name) == PROFILE_SIZE
    assert sorted(os.listdir(here)) == ["fx.MULwrk", "fx.MULwrk.gdsinfo", "fx.MULwrk.tp.975hPa.png", "p.png",
                                        "p.tiff", "picture", "sub"]
    assert os.listdir(here / "sub") == ["p.PNG"]


@pytest.mark.parametrize("args, status, line", [
    (["map", "fx.MULwrk", "tp", "--level", "700"], 2, "no level at 700 hPa; the levels are 1000, 975, 950"),
    (["map", "fx.MULwrk", "rain"], 2, "no field 'rain'; the fields are uw, vw, ht, qnew2, tp, lsm, mslp, psfc, "
                                      "topo, soilt1, soilm1, soilt2, soilm2, soilt3, soilm3, soilt4, soilm4 "
                                      "(see --help for other names)"),
    (["profile", "fx.MULwrk", "--latlon", "40,0"], 2, "lat 40.000, lon 0.000 lies outside the grid"),
    # Named as typed, not as the grid description file beside it.
    (["map", "nosuch.MULwrk", "lsm"], 2, "nosuch.MULwrk: No such file or directory"),
    (["map", "./sub/../nosuch.MULwrk", "lsm"], 2, "./sub/../nosuch.MULwrk: No such file or directory"),
    (["map", "fx.MULwrk", "lsm", "--gdsinfo", "none.txt"], 2, "none.txt: No such file or directory"),
    (["map", "sub", "lsm"], 2, "sub: not a regular file"),
    (["map", "pipe.MULwrk", "lsm"], 2, "pipe.MULwrk: not a regular file"),
    (["map", "short.MULwrk", "lsm"], 1, "short.MULwrk: 4 bytes, but short.MULwrk.gdsinfo describes 27 records "
                                        "of 48 bytes, 1296 bytes"),
    (["map", "fx.MULwrk", "lsm", "-o", "sub"], 2, "sub: not a regular file; it is not replaced"),
    (["map", "fx.MULwrk", "lsm", "-o", "pipe.MULwrk"], 2, "pipe.MULwrk: not a regular file; it is not replaced"),
    (["export", "fx.MULwrk", "--time", "2011101100", "-o", "null"], 2, "null: not a regular file; it is not replaced"),
    (["map", "fx.MULwrk", "lsm", "-o", "nosuch/x.png"], 2, "cannot write nosuch/x.png: No such file or directory"),
    (["export", "fx.MULwrk", "-o", "fx.nc"], 2, "the valid time is not known: no adate.txt with YYYYMMDDHH "
                                                "beside the work file, and no time given"),
])
def test_faults_are_one_line_and_a_status(here, capsys, args, status, line):
    (here / "sub").mkdir()
    # A device of its own, as /dev/null: one the test may lose.
    if os.geteuid() == 0:
        os.mknod(here / "null", stat.S_IFCHR | 0o666, os.makedev(1, 3))
    else:
        os.mkfifo(here / "null")
    os.mkfifo(here / "pipe.MULwrk")
    (here / "pipe.MULwrk.gdsinfo").write_text(fixture.gdsinfo_text())
    (here / "short.MULwrk").write_bytes(b"\0" * 4)
    (here / "short.MULwrk.gdsinfo").write_text(fixture.gdsinfo_text())
    assert status_of(args) == status
    captured = capsys.readouterr()
    assert (captured.out, captured.err) == ("", f"i2m-view: {line}\n")
    assert not stat.S_ISREG(os.stat(here / "null").st_mode) and not stat.S_ISREG(os.stat(here / "pipe.MULwrk").st_mode)
    assert not os.path.exists(here / "fx.nc")


@pytest.mark.parametrize("args, line", [
    (["profile", "fx.MULwrk", "-p", "2"], "argument -p/--point: '2' is not two numbers separated by a comma"),
    (["profile", "fx.MULwrk"], "one of the arguments -p/--point --latlon is required"),
    (["map", "fx.MULwrk", "tp", "--time", "now"], "argument --time: 'now' is not a time YYYYMMDDHH"),
    (["export", "fx.MULwrk"], "the following arguments are required: -o/--output"),
    # An empty name is no name: not the default one in its place.
    (["map", "fx.MULwrk", "tp", "--level", "975", "-o", ""], "argument -o/--output: an empty name"),
    (["map", "fx.MULwrk", "tp", "--level", "975", "-d", ""], "argument -d/--directory: an empty name"),
    (["profile", "fx.MULwrk", "-p", "1,1", "-o", ""], "argument -o/--output: an empty name"),
    (["sounding", "fx.MULwrk", "-p", "1,1", "-o", ""], "argument -o/--output: an empty name"),
    (["export", "fx.MULwrk", "-o", ""], "argument -o/--output: an empty name"),
])
def test_usage_errors_name_the_command(here, capsys, args, line):
    assert status_of(args) == 2
    err = capsys.readouterr().err
    assert err.startswith(f"Usage: i2m-view {args[0]} ")
    assert err.endswith(f"i2m-view {args[0]}: {line}\n")
    assert sorted(os.listdir(here)) == ["fx.MULwrk", "fx.MULwrk.gdsinfo"]


def test_a_file_that_shrinks_while_it_is_drawn_is_status_2(here, capsys, monkeypatch):
    opened = reader.open_with_grid

    def then_shrink(*args):
        found = opened(*args)
        os.truncate(here / "fx.MULwrk", 100)
        return found

    monkeypatch.setattr(reader, "open_with_grid", then_shrink)
    for args in (["map", "fx.MULwrk", "soilm4", "-o", "x.png"], ["export", "fx.MULwrk", "--time", "2011101100",
                                                                "-o", "x.nc"]):
        shutil.copyfile(fixture.GOLDEN / fixture.NAME, here / "fx.MULwrk")
        assert status_of(args) == 2
        assert capsys.readouterr().err == "i2m-view: fx.MULwrk: ends early: the file shrank while it was read\n"
    assert sorted(os.listdir(here)) == ["fx.MULwrk", "fx.MULwrk.gdsinfo"]


def _made_without_memory():
    # As the interpreter reports a MemoryError while it makes a class.
    e = RuntimeError("Error calling __set_name__ on 'deprecate_privatize_attribute' instance")
    e.__cause__ = MemoryError("Out of memory interning an attribute name")
    return e


# The shapes in which the interpreter and the libraries report that memory ran out.
@pytest.mark.parametrize("error", [MemoryError(), _made_without_memory(),
                                   RuntimeError("In FT2Font: Can not load face (out of memory; error code 0x40)")],
                         ids=["MemoryError", "class", "FreeType"])
def test_out_of_memory_is_one_line_and_status_1(here, capsys, monkeypatch, error):
    import i2m_view.plot

    def exhausted(*_args, **_options):
        raise error

    monkeypatch.setattr(i2m_view.plot, "plot_map", exhausted)
    assert status_of(["map", "fx.MULwrk", "lsm"]) == 1
    assert capsys.readouterr().err == "i2m-view: out of memory\n"


def test_other_library_errors_are_not_out_of_memory(here, monkeypatch):
    import i2m_view.plot

    def plot_map(*_args, **_options):
        raise RuntimeError("In FT2Font: Could not set the fontsize (invalid argument; error code 0x6)")

    monkeypatch.setattr(i2m_view.plot, "plot_map", plot_map)
    with pytest.raises(RuntimeError, match="fontsize"):
        main(["map", "fx.MULwrk", "lsm"])


def test_a_bad_adate_is_a_warning_line(here, capsys):
    (here / "adate.txt").write_text("now\n")
    assert main(["map", "fx.MULwrk", "lsm", "-o", "m.png"]) == 0
    assert capsys.readouterr().err == "i2m-view: warning: adate.txt: 'now' is not a time YYYYMMDDHH; the time is " \
                                      "left out\n"


def test_standard_output_that_fails_is_status_2_with_the_output_in_place(here, tmp_path_factory):
    script = programs.make(tmp_path_factory.mktemp("bin"))
    with open("/dev/full", "w") as full:
        done = subprocess.run([str(script), "map", "fx.MULwrk", "lsm", "-o", "m.png"], cwd=here, stdout=full,
                              stderr=subprocess.PIPE, text=True, env=os.environ | {"MPLBACKEND": "Agg"}, timeout=60)
    assert (done.returncode, done.stderr) == (2, "i2m-view: standard output: No space left on device\n")
    assert png_size(here / "m.png") == MAP_SIZE


def test_a_missing_module_is_named_with_its_debian_package(here, capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "netCDF4", None)  # as if python3-netcdf4 were not installed
    assert status_of(["export", "fx.MULwrk", "--time", "2011101100", "-o", "fx.nc"]) == 2
    assert capsys.readouterr().err == "i2m-view: this command needs the Python module netCDF4 (Debian: " \
                                      "python3-netcdf4)\n"
    assert not os.path.exists(here / "fx.nc")


def test_a_full_disk_leaves_the_earlier_output(here, tmp_path_factory):
    script = programs.make(tmp_path_factory.mktemp("bin"))
    (here / "adate.txt").write_text("2011101100\n")
    for args, name in ((["map", "fx.MULwrk", "tp", "--level", "975"], "m.png"), (["export", "fx.MULwrk"], "e.nc")):
        (here / name).write_bytes(b"earlier")
        # Files may grow to 8 KiB: each output is larger.
        done = programs.run(script, args + ["-o", name], here, limit=(resource.RLIMIT_FSIZE, 8192))
        assert (done.returncode, done.stdout, done.stderr) == (2, "", f"i2m-view: cannot write {name}: File too "
                                                                      "large\n")
        assert (here / name).read_bytes() == b"earlier"
    assert sorted(os.listdir(here)) == ["adate.txt", "e.nc", "fx.MULwrk", "fx.MULwrk.gdsinfo", "m.png"]


@pytest.mark.parametrize("command", [["map", "fx.MULwrk", "tp", "--level", "975", "-o", "x.png"],
                                     ["profile", "fx.MULwrk", "-p", "2,2", "-o", "x.png"],
                                     ["export", "fx.MULwrk", "--time", "2011101100", "-o", "x.nc"]])
def test_under_an_address_space_limit_it_draws_or_says_out_of_memory(here, tmp_path_factory, command):
    """At a few limits, then at each MiB around the least limit that draws,
    found by bisection, where a run that starts runs out of room last; with
    OpenBLAS asked for threads."""
    script = programs.make(tmp_path_factory.mktemp("bin"))

    def draws(mib):
        done = programs.run(script, command, here, env={"OPENBLAS_NUM_THREADS": "8"},
                            limit=(resource.RLIMIT_AS, mib << 20), timeout=60)
        if done.returncode == 0:
            assert done.stdout == command[-1] + "\n"
            return True
        assert (done.returncode, done.stdout, done.stderr) == (1, "", "i2m-view: out of memory\n"), mib
        return False

    drawn = {mib: draws(mib) for mib in (60, 200, 260, 300, 330, 1000)}
    assert not drawn[60] and drawn[1000]
    low, high = 60, 1000
    while high - low > 1:
        middle = (low + high) // 2
        low, high = (low, middle) if draws(middle) else (middle, high)
    for mib in range(high - 4, high + 8):
        draws(mib)


def test_the_program_keeps_openblas_to_one_thread_unless_told(tmp_path):
    # What the command sees, before numpy is loaded.
    code = ("import os, sys\nimport i2m_view.__main__ as m\n"
            "m.main = lambda: print(os.environ.get('OPENBLAS_NUM_THREADS'), 'numpy' in sys.modules) or 0\n"
            "m.run()")
    for env, seen in (({}, "1 False\n"), ({"OPENBLAS_NUM_THREADS": "4"}, "4 False\n")):
        environment = {k: v for k, v in os.environ.items() if k != "OPENBLAS_NUM_THREADS"} | env
        done = subprocess.run([sys.executable, "-c", code], cwd=programs.SOURCE / "python", env=environment,
                              capture_output=True, text=True, check=True)
        assert done.stdout == seen


def test_help_and_version_load_no_numerical_library():
    code = ("import sys\nfrom i2m_view.__main__ import main\n"
            "for args in (['--help'], ['map', '--help'], ['--version']):\n"
            "    try:\n        main(args)\n    except SystemExit:\n        pass\n"
            "print(sorted(m for m in ('numpy', 'xarray', 'matplotlib') if m in sys.modules))")
    done = subprocess.run([sys.executable, "-c", code], cwd=programs.SOURCE / "python", capture_output=True,
                          text=True, check=True)
    assert done.stdout.endswith("\n[]\n")


def test_help_shows_every_command_and_option(capsys):
    with pytest.raises(SystemExit):
        main(["--help"])
    text = capsys.readouterr().out
    assert text.startswith("Usage: i2m-view map WORK_FILE... FIELD")
    for command, sub in _commands().items():
        assert f"   or: i2m-view {command} " in text or text.startswith(f"Usage: i2m-view {command} ")
        for action in sub._actions:
            for option in action.option_strings or [action.metavar]:
                assert option in text, (command, option)


def _commands():
    return next(a for a in _parser()._actions if a.dest == "command").choices


@pytest.mark.skipif(shutil.which("help2man") is None and os.environ.get("CI") != "true", reason="no help2man")
def test_man_page_has_a_synopsis_and_every_option(tmp_path):
    page = subprocess.run(["help2man", "--no-info", "--name", "pictures", str(programs.make(tmp_path))],
                          capture_output=True, text=True, check=True,
                          env=os.environ | {"MPLBACKEND": "Agg"}).stdout
    synopsis = page[page.index(".SH SYNOPSIS"):page.index(".SH DESCRIPTION")]
    for command in _commands():
        assert f"\\fB{command}\\fR" in synopsis or f"{command} " in synopsis
    for sub in _commands().values():
        for action in sub._actions:
            for option in action.option_strings:
                assert option.replace("-", "\\-") in page, option
