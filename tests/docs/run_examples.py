#!/usr/bin/python3
"""Runs the shell examples of the README and of the pages of docs/ that are
marked runnable, exactly as printed (the marks: examples.py), and fails on a
status other than 0, on output other than the one shown, on a command shown
with a prompt but no mark, and on a reason for not running that names a
file the source tree lacks.

Each page runs in one shell, block after block as a reader would type them,
in a scratch folder laid out as the source folder: its files and folders as
links, and build/release the build tree. The tools answer by their installed
names too (the build tree and its staged/bin come first on PATH). Standard
input is /dev/null, so a command that asks a question fails. A page that
needs what is not installed here (the GFS samples, CDO, NCO, GNU parallel,
the GRIB front end) is skipped.

Usage: run_examples.py SOURCE BUILD. Exit 77: pages skipped, none failed.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import examples

SAMPLES = "/usr/share/doc/python-grib-doc/examples"
# A word of a page's examples, and the program it needs with its Debian package.
NEEDS = {"cdo": ("cdo", "cdo"), "ncrcat": ("ncrcat", "nco"), "parallel": ("parallel", "parallel"),
         "convert-many": ("parallel", "parallel"), "grib2input": ("grib2input", "libeccodes-dev")}
PAGE_TIMEOUT = 600


def pages(source):
    return [source / "README.md"] + sorted((source / "docs").glob("*.md"))


def faults_of_marks(source, page, blocks):
    """The blocks whose marks are missing or wrong."""
    name = page.relative_to(source)
    for b in blocks:
        if b.mark == "" and examples.is_session(b):
            yield f"{name}:{b.line}: a command with a prompt and no mark: <!-- runnable --> or <!-- not run: ... -->"
        elif b.mark == "not run":
            if not b.reason:
                yield f"{name}:{b.line}: <!-- not run: --> without the test or step that runs it"
            for path in re.findall(r"(?<![\w/])\.?[\w-]+(?:/[\w.-]+)+", b.reason):
                if not (source / path).exists():
                    yield f"{name}:{b.line}: the reason names {path}, which the source tree lacks"
        elif b.mark == "runnable" and b.language not in ("", "sh", "bash", "console", "shell"):
            yield f"{name}:{b.line}: a runnable block of {b.language}: only shell runs"


def faults_of_install_line(source):
    """The README's apt-get line must install what .ci/run installs: CI runs
    it for the README."""
    readme = examples.blocks((source / "README.md").read_text(encoding="utf-8"))
    shown = next((b for b in readme if b.lines[0].startswith("apt-get install ")), None)
    ci = re.search(r"^packages=\(([^)]*)\)", (source / ".ci" / "run").read_text(), re.M)
    if shown is None or ci is None:
        return ["README.md or .ci/run: no apt-get install line or no packages=(...) list"]
    readme_packages = set(" ".join(shown.lines).replace("\\", " ").split()[2:])
    ci_packages = set(ci.group(1).split())
    return [f"README.md:{shown.line}: apt-get install lacks {p}, which .ci/run installs"
            for p in sorted(ci_packages - readme_packages)] + \
           [f"README.md:{shown.line}: apt-get install has {p}, which .ci/run does not install"
            for p in sorted(readme_packages - ci_packages)]


def missing(build, page_steps):
    """What the steps need and this machine lacks, as a Debian package."""
    text = "\n".join(s.command for s in page_steps)
    lacking = []
    if SAMPLES in text and not os.path.isdir(SAMPLES):
        lacking.append("python-grib-doc")
    path = f"{build / 'staged' / 'bin'}:{build}:{os.environ['PATH']}"
    for word, (program, package) in NEEDS.items():
        if re.search(rf"(?<![\w./-]){re.escape(word)}(?![\w.-])", text) and not shutil.which(program, path=path):
            lacking.append(package)
    return lacking


def scratch_folder(source, build, folder):
    """folder as the source folder: every entry a link, build/release the build tree."""
    folder.mkdir()
    for entry in source.iterdir():
        if entry.name not in ("build", ".git"):
            (folder / entry.name).symlink_to(entry)
    (folder / "build").mkdir()
    (folder / "build" / "release").symlink_to(build)


def script(page_steps, runner):
    """The page as one bash script: each step's output into its own file,
    its start and end with the status on descriptor 3; a session stops at
    a command that fails, a script at its first failing command."""
    parts = [f'exec 3> "{runner}/status"']
    for n, s in enumerate(page_steps):
        out = f'"{runner}/out.{n}"'
        if s.shown is None:
            parts += [f"echo start {n} >&3", "set -eo pipefail", "{", s.command, f"}} > {out} 2>&1 < /dev/null",
                      "set +eo pipefail", f"echo end {n} 0 >&3"]
        else:
            parts += [f"echo start {n} >&3", "{", s.command, f"}} > {out} 2>&1 < /dev/null",
                      f"status=$?; echo end {n} $status >&3; [ $status -eq 0 ] || exit $status"]
    return "\n".join(parts) + "\n"


def run_page(source, build, page, page_steps, tmp):
    """The first fault of the page's steps, or None."""
    name = page.relative_to(source)
    folder = tmp / str(name).replace("/", "_")
    runner = tmp / f"{folder.name}.runner"
    runner.mkdir()
    scratch_folder(source, build, folder)
    environment = os.environ | {"PATH": f"{build / 'staged' / 'bin'}:{build}:{os.environ['PATH']}",
                                "MPLBACKEND": "Agg", "PYTHONDONTWRITEBYTECODE": "1"}
    try:
        done = subprocess.run(["bash", "-c", script(page_steps, runner)], cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=PAGE_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{name}: its examples did not end within {PAGE_TIMEOUT} s"
    ended = {}
    started = []
    for line in (runner / "status").read_text().splitlines():
        word, n, *status = line.split()
        if word == "start":
            started.append(int(n))
        else:
            ended[int(n)] = int(status[0])
    for n, s in enumerate(page_steps):
        if n not in started:
            return f"{name}: the shell ended before line {s.line}, status {done.returncode}: {done.stderr}"
        got = (runner / f"out.{n}").read_text(errors="replace")
        status = ended.get(n, done.returncode)
        if status != 0:
            return f"{name}:{s.line}: status {status}\n{_show(s.command, got)}"
        if s.shown and not examples.printed_as_shown(s.shown, got.splitlines()):
            return f"{name}:{s.line}: the output differs from the one shown\n{_show(s.command, got)}" \
                   f"--- shown:\n" + "\n".join(s.shown)
    return None


def _show(command, got):
    return f"--- command:\n{command}\n--- printed:\n{got}"


def main(source, build):
    source = pathlib.Path(source).resolve()
    build = pathlib.Path(build).resolve()
    faults = faults_of_install_line(source)
    skipped = []
    with tempfile.TemporaryDirectory() as tmp:
        for page in pages(source):
            blocks = examples.blocks(page.read_text(encoding="utf-8"))
            faults += faults_of_marks(source, page, blocks)
            page_steps = []
            try:
                for b in blocks:
                    if b.mark == "runnable":
                        page_steps += examples.steps(b)
            except ValueError as e:
                faults.append(f"{page.relative_to(source)}: {e}")
                continue
            if not page_steps:
                continue
            lacking = missing(build, page_steps)
            if lacking:
                skipped.append(f"{page.relative_to(source)} (apt-get install {' '.join(lacking)})")
                continue
            fault = run_page(source, build, page, page_steps, pathlib.Path(tmp))
            if fault:
                faults.append(fault)
            else:
                print(f"{page.relative_to(source)}: {len(page_steps)} example(s) run as printed")
    for fault in faults:
        print(fault)
    for page in skipped:
        print(f"skipped: {page}")
    return 1 if faults else 77 if skipped else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
