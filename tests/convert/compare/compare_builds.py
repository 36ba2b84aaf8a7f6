#!/usr/bin/python3
"""Runs two builds of Input2ModelData on the same cases and compares every byte.

    compare_builds.py --cases MAKE_COMPARE_CASES --after CONVERTER
                      (--before CONVERTER | --golden FILE | --write-golden FILE)
                      [--full BUILD_DIR] [--dir DIR] [--keep]

Each case is a folder of the family that make_compare_cases writes (every data
stop, every case of the humidity patch, flags and not-a-numbers at grid point
(1, 1) and elsewhere, the completion of the soil, damaged files, faults of the
control file, the date file and standard input, earlier outputs). With --full
BUILD_DIR the real GFS conversions are added (grib2input of BUILD_DIR on
Debian's GFS samples, over the globe and over windows, with every level and
fill option), and the sample sizes (make_sample_case and make_bench_case of
BUILD_DIR, the benchmark's cases up to 1200 x 1000 x 40).

Every case is copied for each build and run there, its stdin.txt as standard
input. A run is what it leaves: how it ended (exit status or signal), its
standard output and standard error, and every file in its folder afterwards,
by name and content (a temporary's random suffix left out of its name).

--before runs the other build on the same copies and reports each difference.
--golden compares with the digests of the runs that a build once wrote with
--write-golden: a fresh clone needs no other build. Exits 0 when everything is
the same, 1 when something differs, 2 on a usage error.
"""
from __future__ import annotations

import argparse
import dataclasses
import hashlib
import logging
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
GFS_SAMPLES = Path("/usr/share/doc/python-grib-doc/examples")
TEMPORARY = re.compile(r"^(\.MULwrk\.)[A-Za-z0-9]{6}$")
TIMEOUT = 600

log = logging.getLogger("compare_builds")


def project_version() -> str:
    """The version in the project's CMakeLists.txt, as the other scripts show it."""
    m = re.search(r"^project\(\S+ VERSION (\S+?)[ )]", (ROOT / "CMakeLists.txt").read_text(encoding="utf-8"), re.M)
    return m.group(1) if m else "unknown"


@dataclasses.dataclass(frozen=True)
class Run:
    """What one run of a converter on one case leaves."""

    ended: str  # "exit N" or "signal N"
    out: str  # digests of standard output and standard error
    err: str
    files: tuple[tuple[str, str], ...]  # every file in the folder afterwards, by name, and its digest

    def digests(self) -> dict[str, str]:
        """One digest for each thing a run leaves, to compare by name."""
        d = {"ended": self.ended, "stdout": self.out, "stderr": self.err}
        for name, digest in self.files:
            d["file " + name] = digest
        return d


def sha(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()[:16]


def folder_files(top: Path) -> tuple[tuple[str, str], ...]:
    """Every file under top with its digest; a folder or a link as its name."""
    found = []
    for path in sorted(top.rglob("*")):
        rel = path.relative_to(top)
        name = TEMPORARY.sub(r"\1XXXXXX", rel.name)
        key = str(rel.parent / name) if str(rel.parent) != "." else name
        if path.is_symlink():
            found.append((key + " -> " + os.readlink(path), ""))
        elif path.is_dir():
            found.append((key + "/", ""))
        else:
            with path.open("rb") as f:
                found.append((key, hashlib.file_digest(f, "sha256").hexdigest()[:16]))
    return tuple(found)


def run_case(converter: Path, case: Path, work: Path) -> Run:
    """Runs the converter on a copy of the case in `work`."""
    shutil.copytree(case, work, symlinks=True)
    stdin = (work / "stdin.txt").read_bytes() if (work / "stdin.txt").exists() else b""
    (work / "stdin.txt").unlink(missing_ok=True)
    proc = subprocess.run([str(converter)], cwd=work, input=stdin, capture_output=True, timeout=TIMEOUT)
    ended = f"exit {proc.returncode}" if proc.returncode >= 0 else f"signal {-proc.returncode}"
    return Run(ended, sha(proc.stdout), sha(proc.stderr), folder_files(work))


def generated_cases(make_cases: Path, top: Path) -> list[Path]:
    subprocess.run([str(make_cases), str(top)], check=True)
    return sorted(p for p in top.iterdir() if p.is_dir())


def sample_size_cases(build: Path, top: Path) -> list[Path]:
    """The sample case's default size and the benchmark's cases."""
    cases = []
    sample = top / "sizes_sample_36x28x16"
    subprocess.run([str(build / "tools" / "make_sample_case"), str(sample)], check=True, stdout=subprocess.DEVNULL)
    cases.append(sample)
    for nx, ny, nz in ((60, 50, 10), (400, 300, 100), (1200, 1000, 40)):
        case = top / f"sizes_bench_{nx}x{ny}x{nz}"
        subprocess.run([str(build / "bench" / "make_bench_case"), str(case), str(nx), str(ny), str(nz)], check=True)
        cases.append(case)
    return cases


def gfs_cases(build: Path, top: Path) -> list[Path]:
    """grib2input's cases of the real GFS samples: the globe, windows, every level."""
    grib2input = build / "grib2input"
    if not grib2input.exists() or not GFS_SAMPLES.is_dir():
        log.warning("no grib2input in %s or no GFS samples in %s: the real conversions are left out", build, GFS_SAMPLES)
        return []
    options: dict[str, list[str]] = {
        "globe": [],
        "window": ["--window", "20,60,-30,40"],
        "window_all_levels": ["--window", "20,60,-30,40", "--levels", "all", "--fill", "interpolate"],
        "across_zero": ["--window", "-10,30,-20,25"],
    }
    cases = []
    for sample in ("gfs.grb", "gfs.t12z.pgrbf120.2p5deg.grib2"):
        for label, extra in options.items():
            case = top / f"gfs_{sample.split('.')[0]}_{Path(sample).suffix[1:]}_{label}"
            subprocess.run([str(grib2input), "--table", "gfs", *extra, "--output", str(case), str(GFS_SAMPLES / sample)],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cases.append(case)
    return cases


def read_golden(path: Path) -> dict[str, dict[str, str]]:
    golden: dict[str, dict[str, str]] = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        case, key, value = line.split("\t")
        golden.setdefault(case, {})[key] = value
    return golden


def write_golden(path: Path, converter: Path, runs: dict[str, Run]) -> None:
    version = subprocess.run([str(converter), "--version"], capture_output=True, text=True).stdout.strip()
    lines = [f"# What each run of the family leaves (case, thing, digest), as {version} left it;",
             "# written by compare_builds.py --write-golden."]
    for case, run in runs.items():
        lines += [f"{case}\t{key}\t{value}" for key, value in run.digests().items()]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def differences(a: dict[str, str], b: dict[str, str]) -> list[str]:
    return [f"{key}: {a.get(key, '(none)')} / {b.get(key, '(none)')}" for key in sorted(set(a) | set(b))
            if a.get(key) != b.get(key)]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--version", action="version", version=f"compare_builds.py {project_version()}")
    ap.add_argument("--cases", type=Path, required=True, help="make_compare_cases, which writes the family")
    ap.add_argument("--after", type=Path, required=True, help="the converter under test")
    side = ap.add_mutually_exclusive_group(required=True)
    side.add_argument("--before", type=Path, help="the converter to compare with, run on the same cases")
    side.add_argument("--golden", type=Path, help="digests to compare with")
    side.add_argument("--write-golden", type=Path, help="write the digests of --after's runs here")
    ap.add_argument("--full", type=Path, metavar="BUILD_DIR",
                    help="add the real GFS conversions and the sample sizes, made with the tools of BUILD_DIR")
    ap.add_argument("--dir", type=Path, default=None, help="where to work (default: a temporary folder)")
    ap.add_argument("--keep", action="store_true", help="keep the folders of the runs")
    args = ap.parse_args()
    logging.basicConfig(format="compare_builds: %(message)s", level=logging.INFO)

    top = Path(tempfile.mkdtemp(prefix="i2m-compare-", dir=args.dir))
    try:
        cases = generated_cases(args.cases.resolve(), top / "cases")
        if args.full:
            cases += sample_size_cases(args.full.resolve(), top / "cases")
            cases += gfs_cases(args.full.resolve(), top / "cases")
        after: dict[str, Run] = {}
        before: dict[str, Run] = {}
        for case in cases:
            after[case.name] = run_case(args.after.resolve(), case, top / "after" / case.name)
            if args.before:
                before[case.name] = run_case(args.before.resolve(), case, top / "before" / case.name)
            if not args.keep:
                for side_dir in ("after", "before"):
                    shutil.rmtree(top / side_dir / case.name, ignore_errors=True)
        if args.write_golden:
            write_golden(args.write_golden, args.after, after)
            log.info("%d cases: digests written to %s", len(after), args.write_golden)
            return 0
        other = ({name: run.digests() for name, run in before.items()} if args.before
                 else read_golden(args.golden))
        differ = 0
        things = 0
        for name, run in after.items():
            mine = run.digests()
            things += len(mine)
            if name not in other:
                log.error("%s: not in %s", name, args.golden)
                differ += 1
                continue
            found = differences(other[name], mine)
            if found:
                differ += 1
                log.error("%s differs (before / after): %s", name, "; ".join(found))
        missing = sorted(set(other) - set(after))
        for name in missing:
            log.error("%s: no such case now", name)
        statuses: dict[str, int] = {}
        for run in after.values():
            statuses[run.ended] = statuses.get(run.ended, 0) + 1
        log.info("%d cases, %d things compared (endings, standard output and error, files); %d cases differ; "
                 "endings: %s", len(after), things, differ + len(missing),
                 ", ".join(f"{k} x{v}" for k, v in sorted(statuses.items())))
        return 1 if differ or missing else 0
    finally:
        if args.keep:
            log.info("runs kept in %s", top)
        else:
            shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
