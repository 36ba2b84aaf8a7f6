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
from i2m_common.interrupt import Interrupted, die, raise_on_signals
from i2m_common.times import parse_time
from i2m_common.version import version

from . import names

PROG = "i2m-view"

USAGE = f"""{PROG} map WORK_FILE... FIELD[:HPA][,...] [--level HPA[,...]] [--preset NAME[,...]] [MAP OPTIONS] [-o PNG | -d FOLDER]
   or: {PROG} profile WORK_FILE (-p I,J | --latlon LAT,LON) [--time YYYYMMDDHH] [--gdsinfo FILE] [-o PNG]
   or: {PROG} sounding WORK_FILE (-p I,J | --latlon LAT,LON) [--time YYYYMMDDHH] [--gdsinfo FILE] [-o PNG]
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


def _name(text):
    if not text:
        raise argparse.ArgumentTypeError("an empty name")
    return text


def _listed(kind):
    def parse(text):
        try:
            return [kind(v) for v in text.split(",")]
        except ValueError:
            raise argparse.ArgumentTypeError(f"'{text}' is not a list separated by commas") from None
    return parse


def _wind_level(text):
    if text == "bottom":
        return text
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is neither a level in hPa nor 'bottom'") from None


def _range(text):
    """[FIELD[:HPA]=]MIN,MAX as (FIELD[:HPA] or None, (MIN, MAX))."""
    target, _, bounds = text.rpartition("=")
    try:
        lo, hi = (float(v) for v in bounds.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not [FIELD[:HPA]=]MIN,MAX") from None
    if not lo < hi:
        raise argparse.ArgumentTypeError(f"'{text}': MIN must be below MAX")
    return target or None, (lo, hi)


def _point_options(parser, default):
    at = parser.add_mutually_exclusive_group(required=True)
    at.add_argument("-p", "--point", type=_pair(int), metavar="I,J",
                    help="grid point, from 1; J = 1 is the southern row")
    at.add_argument("--latlon", type=_pair(float), metavar="LAT,LON",
                    help="the grid point nearest to LAT degrees north, LON degrees east "
                         "(write --latlon=LAT,LON when LAT is negative)")
    parser.add_argument("-o", "--output", metavar="PNG", type=_name,
                        help=f"the picture to write, under exactly this name ({default})")


def _commands(sub, common):
    from .charts import PRESET_HELP

    m = sub.add_parser("map", prog=f"{PROG} map", parents=[common], help="fields as maps (PNG), many at once",
                       usage=f"{PROG} map WORK_FILE... FIELD[:HPA][,FIELD[:HPA]...] [--level HPA[,...]] "
                             "[--preset NAME[,...]] [options] [-o PNG | -d FOLDER]",
                       description="Draw fields as maps: levels of 3D fields or surface fields, of one or many "
                                   "work files (such as a batch's times), one PNG per chart. Every chart of a "
                                   "field and level has the same fixed scale (docs/python.md), so that times "
                                   "compare by eye.",
                       epilog="FIELD is the work file's name or, beside it, a GRIB short name or CF "
                              "standard name:\n" + names.listing() + "\n\npresets:\n"
                              + "\n".join(f"  {k:8} {v}" for k, v in PRESET_HELP.items()),
                       formatter_class=_Formatter)
    m.add_argument("work_file", nargs="+", metavar="WORK_FILE",
                   help="the model work files; the last argument is FIELD unless only presets are drawn")
    m.add_argument("--level", type=_listed(float), action="extend", metavar="HPA[,HPA...]",
                   help="the levels of the 3D fields that name none with FIELD:HPA, in hPa")
    m.add_argument("--preset", type=_listed(str), action="extend", metavar="NAME[,NAME...]",
                   help="charts ready made: " + ", ".join(PRESET_HELP))
    m.add_argument("--contours", metavar="FIELD[:HPA]",
                   help="that field as labelled lines at its interval over every chart (at the chart's "
                        "level when a 3D field names none)")
    m.add_argument("--wind", type=_wind_level, metavar="HPA|bottom",
                   help="the wind at that level (bottom: the lowest) as barbs in knots, thinned to the grid")
    m.add_argument("--vectors", action="store_true", help="the wind as vectors (m/s) instead of barbs")
    m.add_argument("--range", type=_range, action="append", default=[], metavar="[FIELD[:HPA]=]MIN,MAX",
                   help="the colour scale, in the unit shown, instead of the field's fixed one "
                        "(--range=MIN,MAX when MIN is negative); FIELD= for one field of several")
    m.add_argument("--scale", choices=("fixed", "common", "own"), default="fixed",
                   help="fixed: the field's range from climatology (the default); common: the range of the "
                        "values over every work file of the call; own: each chart its own values' range")
    m.add_argument("--kelvin", action="store_true", help="temperatures in kelvin, not degrees Celsius")
    m.add_argument("--coast", choices=("map", "model", "both", "none"), default="map",
                   help="map: coasts and national borders of GSHHG (Debian: gmt-gshhg-low) at the chart's "
                        "scale (the default); model: the land-sea mask's 0.5 line, the model's own coast; "
                        "both; none")
    m.add_argument("--table", default="gfs", metavar="NAME|FILE",
                   help="the mapping table of grib2input that made the case, which gives the soil layers' "
                        "depths (gfs)")
    out = m.add_mutually_exclusive_group()
    out.add_argument("-o", "--output", metavar="PNG", type=_name,
                     help="the picture to write, under exactly this name, when the call draws one chart "
                          "(WORK_FILE.FIELD[.LEVELhPa].png, WORK_FILE.PRESET.png)")
    out.add_argument("-d", "--directory", metavar="FOLDER", type=_name,
                     help="the existing folder to write the charts into, under their default names (.)")

    pr = sub.add_parser("profile", prog=f"{PROG} profile", parents=[common],
                        help="vertical profiles at a grid point (PNG)",
                        description="Draw the vertical profiles of the 3D fields at one grid point.")
    _point_options(pr, "WORK_FILE.profile.I.J.png")
    so = sub.add_parser("sounding", prog=f"{PROG} sounding", parents=[common],
                        help="a skew-T log-p diagram at a grid point (PNG)",
                        description="Draw a skew-T log-p diagram at one grid point: temperature, dew point "
                                    "(from q and p), dry and moist adiabats, saturation mixing ratio, the "
                                    "wind as barbs in knots; levels below the ground are hollow.")
    _point_options(so, "WORK_FILE.sounding.I.J.png")

    ex = sub.add_parser("export", prog=f"{PROG} export", parents=[common], help="the work file as a CF-1.8 NetCDF file",
                        description="Write the work file as a CF-1.8 NetCDF file with one time along an "
                                    "unlimited dimension, which CDO, NCO and xarray read and join.")
    ex.add_argument("-o", "--output", metavar="NETCDF", required=True, type=_name, help="the NetCDF file to write")
    ex.add_argument("--reference-time", type=_time, metavar="YYYYMMDDHH",
                    help="the forecast's reference (analysis) time (else reftime.txt beside the "
                         "adate.txt that gives the valid time), written as forecast_reference_time and "
                         "forecast_period along time")
    return {"map": m, "profile": pr, "sounding": so, "export": ex}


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
    common.add_argument("--gdsinfo", metavar="FILE", help=f"its grid description file (WORK_FILE{GRID_DESCRIPTION_SUFFIX})")
    common.add_argument("--time", type=_time, metavar="YYYYMMDDHH",
                        help=f"the valid time (else {DATE_FILE} beside the work file, when it holds one)")
    commands = _commands(sub, common)
    for name, c in commands.items():
        if name != "map":
            c.add_argument("work_file", metavar="WORK_FILE", help="the model work file")
        c._positionals.title = f"{name} arguments"
        c._optionals.title = f"{name} options"
    p.epilog = "\n\n".join(f"{PROG} {name}: {_options_of(c)}" for name, c in commands.items())
    p.epilog += "\n\n" + EXIT_STATUS
    for c in commands.values():
        c.epilog = (c.epilog + "\n\n" if c.epilog else "") + EXIT_STATUS
        c.formatter_class = _Formatter
    return p


def _run(args, argv, say):
    from .memory import reserve_room

    reserve_room()
    if args.command == "map":
        return _maps(args, say)
    from . import reader

    if args.output is not None:
        require_writable_name(args.output)  # before the work, not after it
    ds, grid = reader.open_with_grid(args.work_file, args.gdsinfo, args.time,
                                     getattr(args, "reference_time", None))
    with ds:
        if args.command == "export":
            from .netcdf import write_netcdf
            return say(write_netcdf(ds, args.output, shlex.join([PROG] + argv)))
        point = _point(args, grid)
        if args.command == "sounding":
            from .sounding import plot_sounding
            return say(plot_sounding(ds, point[0], point[1], args.output))
        from .plot import plot_profile
        return say(plot_profile(ds, point[0], point[1], args.output))


def _point(args, grid):
    if not args.latlon:
        return args.point
    if not grid.is_latlon:
        raise _Invalid(f"--latlon needs a latitude/longitude grid, and grid type {grid.kgds[1]} is not one")
    point = grid.nearest_point(*args.latlon)
    if point is None:
        raise _Invalid(f"lat {args.latlon[0]:.3f}, lon {args.latlon[1]:.3f} lies outside the grid")
    return point


def _map_request(args):
    """(work files, fields as (var, level)) of map's positional arguments:
    the last is FIELD[:HPA][,...] unless only presets are drawn and it names
    no field."""
    from .charts import field_and_level

    files = list(args.work_file)
    if args.preset and len(files) >= 1:
        try:
            fields = [field_and_level(t) for t in files[-1].split(",")]
        except ValueError:
            return files, []
        return files[:-1], fields
    if len(files) < 2:
        raise _Invalid("give the work file and then FIELD (or --preset)")
    return files[:-1], [field_and_level(t) for t in files[-1].split(",")]


def _maps(args, say):
    """Draws every chart of the call; the names written, as they are written."""
    from . import charts as ch
    from . import reader
    from .plot import check_chart, plot_map

    files, fields = _map_request(args)
    if not files:
        raise _Invalid("give a work file before FIELD")
    for name in args.preset or []:
        if name not in ch.PRESETS:
            raise _Invalid(f"no preset '{name}'; the presets are {', '.join(ch.PRESETS)}")
    if len(files) > 1 and (args.gdsinfo or args.time):
        raise _Invalid("--gdsinfo and --time name one work file's; this call has " f"{len(files)}")
    contours = ch.field_and_level(args.contours) if args.contours else None
    plan = ch.plan(fields, args.level or [], args.preset or [], contours, args.wind)
    plan = [ch.with_levels(c) for c in plan]
    ranges = {}
    for target, bounds in args.range:
        ranges[None if target is None else ch.field_and_level(target)] = bounds
    if None in ranges and len({c.var for c in plan}) > 1:
        raise _Invalid("--range MIN,MAX is for a call of one field: write --range FIELD=MIN,MAX")
    count = len(files) * len(plan)
    if args.output is not None and count > 1:
        raise _Invalid(f"-o names one picture, and this call draws {count} charts: give a folder with -d")
    if args.directory is not None and not os.path.isdir(args.directory):
        raise _Invalid(f"{args.directory}: not a folder" if os.path.exists(args.directory)
                       else f"{args.directory}: No such file or directory")
    outputs: dict[str, str] = {}
    for work in files:
        for chart in plan:
            out = args.output or os.path.join(args.directory or "", chart.file_name(work))
            if out in outputs:
                raise _Invalid(f"two charts would be written as {out}: of {outputs[out]} and {work}")
            outputs[out] = work
            require_writable_name(out)  # before the work, not after it

    opened = []
    try:
        for work in files:
            opened.append(reader.open_with_grid(work, args.gdsinfo, args.time)[0])
        for ds in opened:  # every chart can be drawn before the first is
            for chart in plan:
                check_chart(ds, chart)
        common = ch.common_ranges(opened, plan, args.kelvin) if args.scale == "common" else {}
        names = iter(outputs)
        for ds in opened:
            for chart in plan:
                scale = ch.range_for(ranges, chart) or common.get((chart.var, chart.level)) or (
                    "own" if args.scale == "own" else None)
                status = say(plot_map(ds, chart.var, chart.level, next(names), contours=chart.contours,
                                      wind=chart.wind, vectors=args.vectors, kelvin=args.kelvin, scale=scale,
                                      coast=args.coast, table=args.table))
                if status:
                    return status
    finally:
        for ds in opened:
            ds.close()
    return 0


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


def _complain(line):
    """One line on standard error; the names in it as their bytes, as typed."""
    sys.stderr.flush()
    sys.stderr.buffer.write(f"{PROG}: {line}\n".encode("utf-8", "surrogateescape"))
    sys.stderr.buffer.flush()


def _warn(message, category, filename, lineno, file=None, line=None):
    _complain(f"warning: {message}")


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    args = _parser().parse_args(argv)
    with warnings.catch_warnings():
        warnings.showwarning = _warn
        try:
            return _run(args, argv, _say)
        except Exception as e:  # noqa: BLE001 - sorted by _status; the rest are re-raised
            found = _status(e)
            if found is None:
                raise
            _complain(found[1])
            return found[0]


def _say(line):
    """Prints the name written, its bytes as the file system has them; 2
    when standard output cannot take it."""
    try:
        sys.stdout.flush()
        sys.stdout.buffer.write(os.fsencode(line) + b"\n")
        sys.stdout.buffer.flush()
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
    raise_on_signals()
    try:
        status = main()
    except Interrupted as e:
        die(e.signum)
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
