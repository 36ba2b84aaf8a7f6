"""i2m-view: pictures of a model work file, and its export as CF NetCDF.

Exit status, as for inspect_work_file: 0 done, 1 the files can be read but do
not match (layout or size), or memory ran out; 2 trouble: a usage error or
invalid request, a file that cannot be read or an output that cannot be
written.

Only argparse and the tables of names are imported before a command runs:
numpy, xarray and matplotlib come with the command that needs them.
"""

import argparse
import errno
import os
import shlex
import sys
import warnings

from i2m_common.chain import DATE_FILE, GRID_DESCRIPTION_SUFFIX, ViewerStatus
from i2m_common.files import require_writable_name
from i2m_common.times import parse_time
from i2m_common.version import version

from . import names
from .fields import FIELDS, SURFACE

PROG = "i2m-view"

USAGE = f"""{PROG} map WORK_FILE FIELD [--level HPA] [--time YYYYMMDDHH] [--gdsinfo FILE] [-o PNG]
   or: {PROG} profile WORK_FILE (-p I,J | --latlon LAT,LON) [--time YYYYMMDDHH] [--gdsinfo FILE] [-o PNG]
   or: {PROG} export WORK_FILE -o NETCDF [--time YYYYMMDDHH] [--reference-time YYYYMMDDHH] [--gdsinfo FILE]
   or: {PROG} -h | --help | --version"""

EXIT_STATUS = """Exit status:
  0  done
  1  the files can be read but do not match (layout or size), or memory ran out
  2  a usage error or invalid request, a file that cannot be read, or an output
     that cannot be written (a name that is not a regular file included)"""


class _Formatter(argparse.RawDescriptionHelpFormatter):
    # "Usage:" and "or:" are what help2man makes the man page's SYNOPSIS of.
    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(ViewerStatus.TROUBLE, f"{self.prog}: {message}\n")


class _Invalid(Exception):
    """A request that these files cannot answer."""


def _pair(kind):
    def parse(text):
        try:
            a, b = (kind(v) for v in text.split(","))
        except ValueError:
            raise argparse.ArgumentTypeError(f"'{text}' is not two numbers separated by a comma") from None
        return a, b
    return parse


def _time(text):
    try:
        return parse_time(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def _commands(sub, common):
    m = sub.add_parser("map", prog=f"{PROG} map", parents=[common], help="one field as a map (PNG)",
                       description="Draw one field as a map: a level of a 3D field or a surface field.",
                       epilog="FIELD is the work file's name or, beside it, a GRIB short name or CF "
                              "standard name:\n" + names.listing(),
                       formatter_class=_Formatter)
    m.add_argument("field", metavar="FIELD",
                   help="3D: " + " ".join(FIELDS) + "; surface: " + " ".join(SURFACE) + "; or another name below")
    m.add_argument("--level", type=float, metavar="HPA", help="the level of a 3D field, in hPa")
    m.add_argument("-o", "--output", metavar="PNG",
                   help="the picture to write, under exactly this name (WORK_FILE.FIELD[.LEVELhPa].png)")

    pr = sub.add_parser("profile", prog=f"{PROG} profile", parents=[common],
                        help="vertical profiles at a grid point (PNG)",
                        description="Draw the vertical profiles of the 3D fields at one grid point.")
    at = pr.add_mutually_exclusive_group(required=True)
    at.add_argument("-p", "--point", type=_pair(int), metavar="I,J",
                    help="grid point, from 1; J = 1 is the southern row")
    at.add_argument("--latlon", type=_pair(float), metavar="LAT,LON",
                    help="the grid point nearest to LAT degrees north, LON degrees east "
                         "(write --latlon=LAT,LON when LAT is negative)")
    pr.add_argument("-o", "--output", metavar="PNG",
                    help="the picture to write, under exactly this name (WORK_FILE.profile.I.J.png)")

    ex = sub.add_parser("export", prog=f"{PROG} export", parents=[common], help="the work file as a CF-1.8 NetCDF file",
                        description="Write the work file as a CF-1.8 NetCDF file with one time along an "
                                    "unlimited dimension, which CDO, NCO and xarray read and join.")
    ex.add_argument("-o", "--output", metavar="NETCDF", required=True, help="the NetCDF file to write")
    ex.add_argument("--reference-time", type=_time, metavar="YYYYMMDDHH",
                    help="the forecast's reference (analysis) time, written as forecast_reference_time")
    return {"map": m, "profile": pr, "export": ex}


def _options_of(parser):
    """A command's help without its usage line, for the overview."""
    text = parser.format_help()
    return text[text.index("\n\n") + 2:].rstrip()


def _parser():
    p = _Parser(prog=PROG, usage=USAGE, description="Pictures of a model work file (PNG), and the work file "
                "as CF NetCDF.", formatter_class=_Formatter)
    p.add_argument("--version", action="version", version=f"{PROG} {version()}")
    sub = p.add_subparsers(dest="command", required=True, parser_class=_Parser, metavar="COMMAND",
                           title="commands")
    common = _Parser(add_help=False)
    common.add_argument("work_file", metavar="WORK_FILE", help="the model work file")
    common.add_argument("--gdsinfo", metavar="FILE", help=f"its grid description file (WORK_FILE{GRID_DESCRIPTION_SUFFIX})")
    common.add_argument("--time", type=_time, metavar="YYYYMMDDHH",
                        help=f"the valid time (else {DATE_FILE} beside the work file, when it holds one)")
    commands = _commands(sub, common)
    for name, c in commands.items():
        c._positionals.title = f"{name} arguments"
        c._optionals.title = f"{name} options"
    p.epilog = "\n\n".join(f"{PROG} {name}: {_options_of(c)}" for name, c in commands.items())
    p.epilog += "\n\n" + EXIT_STATUS
    for c in commands.values():
        c.epilog = (c.epilog + "\n\n" if c.epilog else "") + EXIT_STATUS
        c.formatter_class = _Formatter
    return p


def _run(args, argv):
    from .memory import reserve_room

    reserve_room()
    from . import reader

    if args.output is not None:
        require_writable_name(args.output)  # before the work, not after it

    ds, grid = reader.open_with_grid(args.work_file, args.gdsinfo, args.time,
                                     getattr(args, "reference_time", None))
    with ds:
        if args.command == "export":
            from .netcdf import write_netcdf
            return write_netcdf(ds, args.output, shlex.join([PROG] + argv))
        if args.command == "map":
            from .plot import plot_map
            return plot_map(ds, args.field, args.level, args.output)
        if args.latlon:
            if not grid.is_latlon:
                raise _Invalid(f"--latlon needs a latitude/longitude grid, and grid type {grid.kgds[1]} is not one")
            point = grid.nearest_point(*args.latlon)
            if point is None:
                raise _Invalid(f"lat {args.latlon[0]:.3f}, lon {args.latlon[1]:.3f} lies outside the grid")
        else:
            point = args.point
        from .plot import plot_profile
        return plot_profile(ds, point[0], point[1], args.output)


def _out_of_memory(e):
    """Whether e, or an exception it arose from, is the want of memory: the
    interpreter wraps a MemoryError in a RuntimeError as a class is made."""
    seen = set()
    while e is not None and id(e) not in seen:
        if _short_of_memory(e):
            return True
        seen.add(id(e))
        e = e.__cause__ or e.__context__
    return False


def _short_of_memory(e):
    # A SystemError is the interpreter failing inside, as when compile()
    # finds no memory while a module loads.
    if isinstance(e, (MemoryError, SystemError)):
        return True
    if isinstance(e, OSError) and e.errno == errno.ENOMEM:
        return True
    # FreeType, loading matplotlib's fonts, as matplotlib words its error.
    if isinstance(e, RuntimeError) and "(out of memory; error code 0x40)" in str(e):
        return True
    # A library that cannot be mapped under an address-space limit.
    return isinstance(e, ImportError) and ("cannot allocate memory" in str(e).lower()
                                           or "failed to map segment" in str(e))


def _describe(e):
    if isinstance(e, OSError) and e.strerror:
        return e.strerror if e.filename is None else f"{os.fsdecode(e.filename)}: {e.strerror}"
    return str(e)


def _loaded(module, name):
    """The class `name` of the package's `module`, or () when the module was
    never loaded and so raised nothing: loading it now may fail for want of
    memory."""
    loaded = sys.modules.get(f"{__package__}.{module}")
    return getattr(loaded, name) if loaded else ()


def _status(e):
    """The exit status of an exception, and its line; None for a fault of the viewer."""
    if _out_of_memory(e):
        return ViewerStatus.FAILED, "out of memory"
    if isinstance(e, ModuleNotFoundError) and e.name:
        top = e.name.partition(".")[0]
        return (ViewerStatus.TROUBLE,
                f"this command needs the Python module {top} (Debian: python3-{top.lower()})")
    if isinstance(e, _loaded("records", "ShrankError")):
        return ViewerStatus.TROUBLE, str(e)
    if isinstance(e, (_loaded("gdsinfo", "GdsinfoError"), _loaded("records", "WorkFileError"))):
        return ViewerStatus.FAILED, str(e)
    if isinstance(e, (OSError, _Invalid, ValueError)):
        return ViewerStatus.TROUBLE, _describe(e)
    return None


def _warn(message, category, filename, lineno, file=None, line=None):
    print(f"{PROG}: warning: {message}", file=sys.stderr)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    args = _parser().parse_args(argv)
    with warnings.catch_warnings():
        warnings.showwarning = _warn
        try:
            out = _run(args, argv)
        except Exception as e:  # noqa: BLE001 - sorted by _status; the rest are re-raised
            found = _status(e)
            if found is None:
                raise
            print(f"{PROG}: {found[1]}", file=sys.stderr)
            return found[0]
    return _say(out)


def _say(line):
    """Prints the name written; TROUBLE when standard output cannot take it."""
    try:
        print(line)
        sys.stdout.flush()
    except OSError as e:
        print(f"{PROG}: standard output: {e.strerror}", file=sys.stderr)
        return ViewerStatus.TROUBLE
    return ViewerStatus.OK


def run():
    """main() as a program: its status, after flushing the output, without
    the interpreter's exit handlers, among which the NetCDF library's crash
    when it ran out of memory. Every output is synced and in place by then."""
    # OpenBLAS starts a thread per core when numpy loads, which no command
    # has done yet; under an address-space limit (ulimit -v) a command keeps
    # it to one whatever is set (memory.py).
    os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
    try:
        status = main()
    except SystemExit as e:
        status = e.code if isinstance(e.code, int) else ViewerStatus.TROUBLE
    except MemoryError:
        print(f"{PROG}: out of memory", file=sys.stderr)
        status = ViewerStatus.FAILED
    except OSError as e:  # --help or --version to an output that fails
        print(f"{PROG}: standard output: {e.strerror}", file=sys.stderr)
        status = ViewerStatus.TROUBLE
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except OSError:
            status = status or ViewerStatus.TROUBLE
    os._exit(int(status))


if __name__ == "__main__":
    run()
