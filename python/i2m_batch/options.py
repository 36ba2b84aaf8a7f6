"""convert-many's command line."""
import argparse
import os
from dataclasses import dataclass, field

from i2m_common.chain import BatchStatus
from i2m_common.times import parse_time

from . import series
from .cli import Parser, add_help_and_version, given, whole
from .series import Series

USAGE = """%(prog)s [OPTION]... [GRIBFILE]... -- GRIB2INPUT-OPTION...
  or:  %(prog)s [OPTION]... --rerun failed|TIME[,TIME]... -o OUTDIR
  or:  %(prog)s --summary -o OUTDIR"""

DESCRIPTION = """\
Make one case folder OUTDIR/YYYYMMDDHH per valid time found in the GRIB files,
run grib2input, Input2ModelData and inspect_work_file in each, the times in
parallel with GNU parallel (or prepare a Slurm job array), and print a summary."""

EPILOG = """\
Options after -- go to grib2input (--table is needed; -o is set per case);
relative paths in them and in these options are taken from the working
directory. grib2input checks them once before any time starts.
A file holding several valid times is split by time with grib_copy. A file
that cannot be used (unreadable, truncated, no valid time, the same file
twice) is refused and named in the summary; the other files go on.
A file cut short is not refused: the times its messages name fail, naming it.
One vertical grid per batch: the first preparation fixes the pressure levels
from the GRIB headers (grib2input --plan), those --levels chooses in any time
(by default the levels every 3D field has), and every time is converted on
them; a time that lacks one fails naming the field and the level, unless
grib2input's --fill fills it. A later preparation must come to the same
levels, or give them with --levels.
OUTDIR/batch.json records every time ever prepared there, with its files,
options, state and reason; OUTDIR/TIME/manifest.json what its pair was made
from. One batch at a time works on an OUTDIR.

States: pending, running, ok, stopped (a data stop of Input2ModelData),
implausible (a check failed), failed (with the program and its status),
interrupted (was running, ended without a result), absent (a time of --times
that no file gives).

Exit status: 0 every time in OUTDIR converted, every time of --times among
them, and no file refused, 1 some time not converted or absent or some file
refused, 2 bad usage, unusable grib2input options, missing programs, no usable
time, levels other than the batch's, or OUTDIR in use by another batch; ended
by signal N, it ends by that signal (128+N in a shell)."""


class UsageError(Exception):
    """A command line that cannot be used: status 2, one line."""


@dataclass
class Options:
    output: str | None = None
    dir: str | None = None
    pattern: str = "*"
    jobs: int | None = None
    hosts: str | None = None
    bin: str | None = None
    prepare: bool = False
    summary: bool = False
    per_task: int | None = None
    series: Series | None = None
    rerun: list[str] = field(default_factory=list)
    quiet: bool = False
    verbose: bool = False
    files: list[str] = field(default_factory=list)
    grib2input: list[str] = field(default_factory=list)

    @property
    def mode(self) -> str:
        """run, prepare or summary."""
        return "prepare" if self.prepare else "summary" if self.summary else "run"


def _times(text: str) -> list[str]:
    return [t for t in text.split(",") if t] or [""]


def _series(text: str) -> Series:
    try:
        return series.parse(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def parser(version: str) -> Parser:
    p = Parser("convert-many", USAGE, DESCRIPTION, EPILOG, BatchStatus.REFUSED)
    p.add_argument("files", nargs="*", help=argparse.SUPPRESS)
    p.add_argument("-o", "--output", metavar="DIR", type=given,
                   help="where the case folders OUTDIR/YYYYMMDDHH go (required)")
    p.add_argument("-d", "--dir", metavar="DIR", type=given,
                   help="also take the GRIB files of DIR (links followed) ...")
    p.add_argument("-p", "--pattern", metavar="GLOB", type=given,
                   help="... whose names match GLOB (default *)")
    p.add_argument("-j", "--jobs", metavar="N", type=whole,
                   help="times at a time on each host (default: one per core,\n"
                        "fewer when the memory does not hold them); grib2input\n"
                        "gets the cores shared out (--threads), never more in all\n"
                        "than the cores; with --prepare, the array tasks that run\n"
                        "at once (default 50)")
    p.add_argument("-S", "--sshlogin", dest="hosts", metavar="HOSTS", type=given,
                   help="run on these hosts, as GNU parallel's --sshlogin\n"
                        "(':' is this machine); all must see the same paths")
    p.add_argument("-b", "--bin", metavar="DIR", type=given,
                   help="folder of grib2input, Input2ModelData and\n"
                        "inspect_work_file (default: PATH); their absolute\n"
                        "paths are recorded with each time")
    modes = p.add_mutually_exclusive_group()
    modes.add_argument("--prepare", action="store_true",
                       help="only prepare the case folders, and print the sbatch\n"
                            "lines of the Slurm job array and of its summary")
    p.add_argument("--times-per-task", dest="per_task", metavar="K", type=whole,
                   help="with --prepare: each array task converts K times\n"
                        "(default 1, more when the site's array size needs it)")
    p.add_argument("--times", dest="series", metavar="FIRST/LAST/STEP", type=_series,
                   help="the times the batch expects (e.g.\n"
                        "2011101100/2011101300/6h; STEP in min, h or d): each is\n"
                        "a row, absent without a file; a file of a time outside\n"
                        "them is refused")
    p.add_argument("--rerun", metavar="WHAT", action="extend", type=_times,
                   help="convert again, with their recorded files and options,\n"
                        "the times that are not ok (WHAT = failed) or the\n"
                        "times given (YYYYMMDDHH, comma-separated or repeated)")
    modes.add_argument("--summary", action="store_true", help="only print the summary of the times in OUTDIR")
    talk = p.add_mutually_exclusive_group()
    talk.add_argument("-q", "--quiet", action="store_true",
                      help="no progress and no log lines, only errors and the\nsummary")
    talk.add_argument("-v", "--verbose", action="store_true",
                      help="also the memory and job arithmetic, each refused\n"
                           "file as it is found and each finished time")
    add_help_and_version(p, version)
    return p


def parse(args: list[str], version: str) -> Options:
    """The options of ARGS; a usage error ends the program with status 2 and one line, as --help and
    --version end it with 0."""
    p = parser(version)
    cut = args.index("--") if "--" in args else len(args)
    o = p.parse_args(args[:cut], namespace=Options())
    o.grib2input = args[cut + 1:]
    try:
        _check(o)
    except UsageError as e:
        p.error(str(e))
    return o


def _is_time(text: str) -> bool:
    try:
        parse_time(text, minutes=True)
    except ValueError:
        return False
    return True


def _check(o: Options) -> None:
    if not o.output:
        raise UsageError("no output folder given (-o DIR)")
    if "\n" in o.output:
        raise UsageError(f"-o {o.output!r}: a folder name with a line break cannot be listed for the times")
    if o.per_task is not None and o.mode != "prepare":
        raise UsageError("--times-per-task is for --prepare")
    if o.mode == "summary":
        if o.files or o.dir or o.grib2input or o.rerun or o.series:
            raise UsageError("--summary takes only -o OUTDIR")
        return
    if o.rerun and o.series:
        raise UsageError("--times is for a preparation of new files, not for --rerun")
    if o.rerun:
        bad = [t for t in o.rerun if t != "failed" and not _is_time(t)]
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
