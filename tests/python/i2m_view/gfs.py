"""Real model work files: Debian's GFS samples (python-grib-doc) through the
build tree's grib2input and Input2ModelData, as an operator makes them."""

import pathlib
import subprocess

import pytest

import programs

SAMPLES = pathlib.Path("/usr/share/doc/python-grib-doc/examples")
# Two valid times: 2011-10-11 00 UTC and 2011-01-15 12 UTC.
TIMES = {"2011101100": "gfs.grb", "2011011512": "gfs.t12z.pgrbf120.2p5deg.grib2"}
WINDOW = "20,60,-30,40"  # the eastern Atlantic and Europe


def convert(folder, sample, window=None):
    """The work file of one sample converted in folder."""
    build = programs.build_tree()
    if not (SAMPLES / sample).is_file():
        pytest.skip("no python-grib-doc: apt-get install python-grib-doc")
    grib2input = build / "grib2input"
    if not grib2input.exists():
        pytest.skip("grib2input was not built (no ecCodes)")
    args = [str(grib2input), "--table", "gfs", "--output", str(folder), str(SAMPLES / sample)]
    if window:
        args[1:1] = ["--window", window]
    subprocess.run(args, check=True, capture_output=True)
    with open(folder / "stdin.txt") as stdin:
        subprocess.run([str(build / "Input2ModelData")], stdin=stdin, cwd=folder, check=True, capture_output=True)
    (work,) = folder.glob("*.MULwrk")
    return work
