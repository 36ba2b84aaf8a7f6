"""convert-many's command line."""
import os
from dataclasses import dataclass, field

USAGE = """\
Usage: convert-many [OPTION]... [GRIBFILE]... -- GRIB2INPUT-OPTION...
  or:  convert-many [OPTION]... --rerun failed|TIME[,TIME]... -o OUTDIR
  or:  convert-many --summary -o OUTDIR
Make one case folder OUTDIR/YYYYMMDDHH per valid time found in the GRIB files,
run grib2input, Input2ModelData and inspect_work_file in each, the times in
parallel with GNU parallel (or prepare a Slurm job array), and print a summary.

  -o, --output DIR      where the case folders OUTDIR/YYYYMMDDHH go (required)
  -d, --dir DIR         also take the GRIB files of DIR (links followed) ...
  -p, --pattern GLOB    ... whose names match GLOB (default *)
  -j, --jobs N          times at a time on each host (default: one per core,
                        fewer when the memory does not hold them); with
                        --prepare, the array tasks that run at once (default 50)
  -S, --sshlogin HOSTS  run on these hosts, as GNU parallel's --sshlogin
                        (':' is this machine); all must see the same paths
  -b, --bin DIR         folder of grib2input, Input2ModelData and
                        inspect_work_file (default: PATH); their absolute
                        paths are recorded with each time
      --prepare         only prepare the case folders, and print the sbatch
                        lines of the Slurm job array and of its summary
      --times-per-task K  with --prepare: each array task converts K times
                        (default 1, more when the site's array size needs it)
      --rerun WHAT      convert again, with their recorded files and options,
                        the times that are not ok (WHAT = failed) or the
                        times given (YYYYMMDDHH, comma-separated or repeated)
      --summary         only print the summary of the times in OUTDIR
  -q, --quiet           no progress and no log lines, only errors and the
                        summary
  -v, --verbose         also the memory and job arithmetic, each refused
                        file as it is found and each finished time
  -h, --help            show this help and exit
      --version         show the version and exit

Options after -- go to grib2input (--table is needed; -o is set per case);
relative paths in them and in these options are taken from the working
directory. grib2input checks them once before any time starts.
A file holding several valid times is split by time with grib_copy. A file
that cannot be used (unreadable, truncated, no valid time, the same file
twice) is refused and named in the summary; the other files go on.
OUTDIR/batch.json records every time ever prepared there, with its files,
options, state and reason; OUTDIR/TIME/manifest.json what its pair was made
from. One batch at a time works on an OUTDIR.

States: pending, running, ok, stopped (a data stop of Input2ModelData),
implausible (a check failed), failed (with the program and its status),
interrupted (was running, ended without a result).

Exit status: 0 every time in OUTDIR converted and no file refused, 1 some time
not converted or some file refused, 2 bad usage, unusable grib2input options,
missing programs, no usable time, or OUTDIR in use by another batch, 128+N
ended by signal N.
"""


class UsageError(Exception):
    """A command line that cannot be used: status 2, one line."""


@dataclass
class Options:
    output: str = None
    dir: str = None
    pattern: str = "*"
    jobs: int = None
    hosts: str = None
    bin: str = None
    mode: str = "run"  # run, prepare or summary
    per_task: int = None
    rerun: list = field(default_factory=list)
    quiet: bool = False
    verbose: bool = False
    files: list = field(default_factory=list)
    grib2input: list = field(default_factory=list)
    help: bool = False
    version: bool = False


def _whole(option, text):
    if not text.isdigit() or int(text) < 1:
        raise UsageError(f"{option}: need a whole number from 1, not '{text}'")
    return int(text)


_WITH_VALUE = {"-o": "output", "--output": "output", "-d": "dir", "--dir": "dir", "-p": "pattern",
               "--pattern": "pattern", "-j": "jobs", "--jobs": "jobs", "-S": "hosts", "--sshlogin": "hosts",
               "-b": "bin", "--bin": "bin", "--times-per-task": "per_task", "--rerun": "rerun"}
_FLAGS = {"--prepare", "--summary", "-q", "--quiet", "-v", "--verbose", "-h", "--help", "--version"}


def _split(args):
    """(option, value or None) and plain arguments, in order, up to '--'."""
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--":
            yield "--", args[i + 1:]
            return
        if a.startswith("--") and "=" in a:
            name, value = a.split("=", 1)
            if name not in _WITH_VALUE:
                raise UsageError(f"unknown option {name} (try --help)")
            yield name, value
        elif a in _WITH_VALUE:
            if i + 1 >= len(args):
                raise UsageError(f"{a} needs a value")
            i += 1
            yield a, args[i]
        elif a[:2] in _WITH_VALUE and len(a) > 2 and not a.startswith("--"):
            yield a[:2], a[2:]
        elif a in _FLAGS:
            yield a, None
        elif a.startswith("-") and a != "-":
            raise UsageError(f"unknown option {a} (try --help)")
        else:
            yield None, a
        i += 1


def parse(args):
    o = Options()
    modes = set()
    for name, value in _split(args):
        if name == "--":
            o.grib2input = value
        elif name is None:
            o.files.append(value)
        elif name in ("-h", "--help"):
            o.help = True
        elif name == "--version":
            o.version = True
        elif name in ("--prepare", "--summary"):
            modes.add(name)
        elif name in ("-q", "--quiet"):
            o.quiet = True
        elif name in ("-v", "--verbose"):
            o.verbose = True
        elif _WITH_VALUE[name] == "rerun":
            o.rerun += [t for t in value.split(",") if t] or [""]
        elif _WITH_VALUE[name] in ("jobs", "per_task"):
            setattr(o, _WITH_VALUE[name], _whole(name, value))
        else:
            if not value:
                raise UsageError(f"{name} needs a value")
            setattr(o, _WITH_VALUE[name], value)
    if o.help or o.version:
        return o
    _check(o, modes)
    return o


def _check(o, modes):
    if o.quiet and o.verbose:
        raise UsageError("--quiet and --verbose exclude each other")
    if len(modes) > 1:
        raise UsageError("--prepare and --summary exclude each other")
    o.mode = {"--prepare": "prepare", "--summary": "summary"}.get(next(iter(modes), None), "run")
    if not o.output:
        raise UsageError("no output folder given (-o DIR)")
    if o.per_task is not None and o.mode != "prepare":
        raise UsageError("--times-per-task is for --prepare")
    if o.mode == "summary":
        if o.files or o.dir or o.grib2input or o.rerun:
            raise UsageError("--summary takes only -o OUTDIR")
        return
    if o.rerun:
        bad = [t for t in o.rerun if t != "failed" and not (t.isdigit() and len(t) in (10, 12))]
        if bad:
            raise UsageError(f"--rerun: '{bad[0]}' is neither 'failed' nor a time YYYYMMDDHH")
        if o.files or o.dir or o.grib2input:
            raise UsageError("--rerun takes the recorded files and options: give no GRIB file and no "
                             "grib2input option")
        return
    if o.dir is not None and not os.path.isdir(o.dir):
        raise UsageError(f"{o.dir}: no such folder")
    if not o.files and o.dir is None:
        raise UsageError("no GRIB file given")
    if not o.grib2input:
        raise UsageError("no grib2input options after -- (at least --table TABLE)")
