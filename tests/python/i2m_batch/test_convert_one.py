"""convert-one on a real case folder of the GFS sample, with the build's programs."""
import json
import os
import pathlib
import shutil
import subprocess

import pytest

import programs

GFS = pathlib.Path("/usr/share/doc/python-grib-doc/examples/gfs.grb")
SCRIPTS = programs.SOURCE / "scripts"


def test_a_case_is_the_time_its_record_names_wherever_its_folder_lies(tmp_path):
    build = programs.build_tree()
    if not GFS.is_file():
        pytest.skip("python-grib-doc is not installed")
    env = os.environ | {"PYTHONDONTWRITEBYTECODE": "1"}
    subprocess.run([SCRIPTS / "convert-many", "--prepare", "-b", build, "-o", tmp_path / "out", GFS, "--",
                    "--table", "gfs", "--window", "20,60,-30,40"], check=True, capture_output=True, env=env)
    moved = tmp_path / "elsewhere" / "renamed"
    moved.parent.mkdir()
    shutil.move(tmp_path / "out" / "2011101100", moved)
    done = subprocess.run([SCRIPTS / "convert-one", moved], capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[:2] == ["2011101100", "ok"]
    assert (moved / "fields_2011101100.bin.MULwrk").is_file()
    assert json.loads((moved / "manifest.json").read_text())["time"] == "2011101100"
