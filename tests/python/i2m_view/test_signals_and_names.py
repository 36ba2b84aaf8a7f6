"""The viewer under signals, and with names that are not UTF-8."""

import os
import signal
import subprocess
import time

import matplotlib.image
import pytest

import programs
from i2m_view.plot import MAP_SIZE

ENVIRONMENT = {k: v for k, v in os.environ.items() if k != "OPENBLAS_NUM_THREADS"} | {
    "MPLBACKEND": "Agg", "PYTHONDONTWRITEBYTECODE": "1"}


def many_charts(script, folder, ignore=None):
    """A call of 15 charts into folder/charts, started."""
    (folder / "charts").mkdir()
    return subprocess.Popen([str(script), "map", "fx.MULwrk", "uw,vw,ht,qnew2,tp", "--level", "1000,975,950",
                             "-d", "charts"], cwd=folder, env=ENVIRONMENT, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True,
                            preexec_fn=(lambda: signal.signal(ignore, signal.SIG_IGN)) if ignore else None)


def first_chart(folder, process):
    deadline = time.monotonic() + 60
    while not any(n.endswith(".png") and not n.startswith(".") for n in os.listdir(folder / "charts")):
        assert process.poll() is None and time.monotonic() < deadline
        time.sleep(0.01)


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT])
def test_a_signal_ends_the_viewer_by_that_signal_with_whole_charts_only(work_file, tmp_path, signum):
    script = programs.make(tmp_path)
    process = many_charts(script, tmp_path)
    first_chart(tmp_path, process)
    process.send_signal(signum)
    out, err = process.communicate(timeout=60)
    # A death by the signal, as the shell and a batch system see it, not an exit 128 + n.
    assert (process.returncode, err) == (-signum, "")
    written = sorted(os.listdir(tmp_path / "charts"))
    assert written and not [n for n in written if n.startswith(".")]
    # Each name printed is written; the chart that was put in place as the
    # signal came may not be printed yet.
    printed = sorted(line.removeprefix("charts/") for line in out.splitlines())
    assert set(printed) <= set(written) and len(written) - len(printed) <= 1
    for name in written:
        assert matplotlib.image.imread(tmp_path / "charts" / name).shape == (MAP_SIZE[1], MAP_SIZE[0], 4)
    assert not os.path.exists(tmp_path / "core")


def test_a_signal_the_caller_ignores_stays_ignored(work_file, tmp_path):
    script = programs.make(tmp_path)
    process = many_charts(script, tmp_path, ignore=signal.SIGHUP)  # as under nohup
    first_chart(tmp_path, process)
    process.send_signal(signal.SIGHUP)
    out, err = process.communicate(timeout=120)
    assert (process.returncode, err, len(out.splitlines())) == (0, "", 15)


def run_bytes(script, args, cwd):
    return subprocess.run([os.fsencode(script)] + args, cwd=cwd, env=ENVIRONMENT, capture_output=True, timeout=120)


def test_names_that_are_not_utf8_work(work_file, tmp_path):
    script = programs.make(tmp_path)
    work = b"w\xff.MULwrk"
    for suffix in (b"", b".gdsinfo"):
        os.rename(os.fsencode(work_file) + suffix, os.fsencode(tmp_path) + b"/" + work + suffix)
    cases = [
        ([b"map", work, b"tp", b"--level", b"975"], work + b".tp.975hPa.png"),
        ([b"map", work, b"tp", b"--level", b"975", b"-o", b"o\xfe.png"], b"o\xfe.png"),
        ([b"profile", work, b"-p", b"2,2"], work + b".profile.2.2.png"),
        ([b"sounding", work, b"-p", b"2,2", b"-o", b"s\xfd"], b"s\xfd"),
        ([b"export", work, b"--time", b"2011101100", b"-o", b"e\xfc.nc"], b"e\xfc.nc"),
    ]
    for args, name in cases:
        done = run_bytes(script, args, tmp_path)
        assert (done.returncode, done.stdout, done.stderr) == (0, name + b"\n", b""), args
        assert os.path.getsize(os.fsencode(tmp_path) + b"/" + name) > 10000
    import xarray as xr
    os.rename(os.fsencode(tmp_path) + b"/e\xfc.nc", tmp_path / "e.nc")
    with xr.open_dataset(tmp_path / "e.nc") as ds:
        assert ds.attrs["work_file"] == "w\\xff.MULwrk"


def test_a_name_that_cannot_be_written_is_named_in_one_line(work_file, tmp_path):
    script = programs.make(tmp_path)
    done = run_bytes(script, [b"map", b"fx.MULwrk", b"lsm", b"-o", b"no\xfd/x.png"], tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (
        2, b"", b"i2m-view: cannot write no\xfd/x.png: No such file or directory\n")
