"""One version everywhere: a checkout without a build computes it as
cmake/version.cmake does, and every program of a build prints the
converter's."""
import os
import re
import shutil
import subprocess
import sys

import pytest

import programs
from i2m_common.version import SOURCE
from i2m_view.__main__ import main


def test_version_is_name_and_version(capsys):
    with pytest.raises(SystemExit) as end:
        main(["--version"])
    assert end.value.code == 0
    assert re.fullmatch(r"i2m-view \d+\.\d+\.\d+\S*\n", capsys.readouterr().out)


def needed(tool):
    if shutil.which(tool) is None:
        if os.environ.get("CI") == "true":
            pytest.fail(f"{tool} is not installed")
        pytest.skip(f"{tool} is not installed")


class Checkout:
    """A scratch project with the real version.cmake and i2m_common, whose git
    history the test makes."""

    def __init__(self, root, build):
        self.root, self.build = root, build
        (root / "cmake").mkdir(parents=True)
        shutil.copy(SOURCE / "cmake" / "version.cmake", root / "cmake")
        shutil.copytree(SOURCE / "python" / "i2m_common", root / "python" / "i2m_common",
                        ignore=shutil.ignore_patterns("_version.py", "__pycache__"))
        (root / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.25)\nproject(Input2ModelData VERSION 1.0.0 LANGUAGES NONE)\n"
            "include(cmake/version.cmake)\nfile(WRITE \"${CMAKE_BINARY_DIR}/version.txt\" \"${I2M_VERSION}\")\n")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
        self.env |= {"HOME": str(root.parent), "GIT_CONFIG_NOSYSTEM": "1", "PYTHONDONTWRITEBYTECODE": "1"}

    def git(self, *args):
        subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@example.org", *args], cwd=self.root,
                       env=self.env, check=True, capture_output=True)

    def cmake_version(self):
        subprocess.run(["cmake", "-S", str(self.root), "-B", str(self.build)], env=self.env, check=True,
                       capture_output=True)
        return (self.build / "version.txt").read_text()

    def python_version(self):
        done = subprocess.run([sys.executable, "-c", "from i2m_common.version import version; print(version())"],
                              cwd=self.root.parent, env=self.env | {"PYTHONPATH": str(self.root / "python")},
                              check=True, capture_output=True, text=True)
        return done.stdout.strip()


def test_a_checkout_without_a_build_has_the_version_cmake_makes(tmp_path):
    needed("git")
    needed("cmake")
    c = Checkout(tmp_path / "src", tmp_path / "build")
    readme = c.root / "README"
    steps = [
        ("no git", lambda: None, r"1\.0\.0"),
        ("one commit", lambda: (readme.write_text("a\n"), c.git("init", "-q"), c.git("add", "."),
                                c.git("commit", "-q", "-m", "one")), r"1\.0\.0\+git1\.[0-9a-f]+"),
        ("its tag", lambda: c.git("tag", "v1.0.0"), r"1\.0\.0"),
        ("a file not tracked", lambda: (c.root / "notes").write_text("x\n"), r"1\.0\.0"),
        ("a tracked file changed", lambda: readme.write_text("b\n"), r"1\.0\.0\+git1\.[0-9a-f]+\.dirty"),
        ("the change staged", lambda: c.git("add", "README"), r"1\.0\.0\+git1\.[0-9a-f]+\.dirty"),
        ("a commit after the tag", lambda: c.git("commit", "-q", "-m", "two"), r"1\.0\.0\+git2\.[0-9a-f]+"),
    ]
    for state, make, form in steps:
        make()
        made = c.cmake_version()
        assert re.fullmatch(form, made), (state, made)
        assert c.python_version() == made, state


def test_every_program_of_the_build_prints_the_converters_version():
    build = programs.build_tree()
    converter = subprocess.run([build / "Input2ModelData", "--version"], capture_output=True, text=True,
                               check=True).stdout.split()[1]
    staged = sorted(p.name for p in (build / "staged" / "bin").iterdir() if p.is_file())
    assert staged == ["convert-many", "convert-one", "i2m-view"]
    for name in staged:
        done = subprocess.run([build / "staged" / "bin" / name, "--version"], capture_output=True, text=True,
                              cwd="/", env=os.environ | {"PYTHONDONTWRITEBYTECODE": "1"})
        assert (done.returncode, done.stdout) == (0, f"{name} {converter}\n")
