"""Each console script of pyproject.toml runs through a launcher made from
one template; the source tree's own launchers are that template's too."""
import os
import shutil
import subprocess

import programs


def test_the_source_trees_launchers_run_the_declared_entry_points():
    for name in ("convert-many", "convert-one"):
        assert (programs.SOURCE / "scripts" / name).read_text() == programs.render(name, "../python"), name


def test_the_build_stages_a_launcher_per_console_script():
    staged = programs.build_tree() / "staged" / "bin"
    for name in programs.scripts():
        assert (staged / name).read_text() == programs.render(name, "../python"), name
        assert os.access(staged / name, os.X_OK)


def test_a_launcher_finds_its_packages_from_its_own_folder_through_a_link(tmp_path):
    tree = tmp_path / "moved"
    for package in ("i2m_common", "i2m_batch"):
        shutil.copytree(programs.SOURCE / "python" / package, tree / "lib" / package,
                        ignore=shutil.ignore_patterns("__pycache__"))
    (tree / "lib" / "i2m_common" / "_version.py").write_text('VERSION = "1.2.3+git4.abcdef0"\n')
    (tree / "bin").mkdir()
    programs.make(tree / "bin", "../lib", "convert-one")
    (tmp_path / "link").symlink_to(tree / "bin" / "convert-one")
    done = subprocess.run([tmp_path / "link", "--version"], cwd="/", capture_output=True, text=True,
                          env={"PATH": os.environ["PATH"], "PYTHONDONTWRITEBYTECODE": "1"})
    assert (done.returncode, done.stdout, done.stderr) == (0, "convert-one 1.2.3+git4.abcdef0\n", "")
