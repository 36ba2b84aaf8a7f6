"""python3 -m i2m_view: pictures of a model work file.

  map WORK_FILE FIELD [--level HPA]          one field as a map
  profile WORK_FILE (--point I,J | --latlon LAT,LON)   profiles at a point

Exit status, as for inspect_work_file: 0 done, 1 the files can be read but do
not match (layout or size), 2 trouble: a usage error or invalid request, or a
file that cannot be read.
"""

import argparse
import pathlib
import re
import sys

from . import names
from .gdsinfo import GdsinfoError, read_gdsinfo
from .plot import FIELDS, SURFACE, plot_map, plot_profile
from .reader import open_work_file
from .records import ShrankError, WorkFileError


def _version():
    """The version CMake wrote into the installed package, else the source tree's."""
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        cmake = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"
        found = re.search(r"project\(\S+ VERSION (\S+)", cmake.read_text()) if cmake.is_file() else None
        return found.group(1) if found else "unknown"


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, f"{self.prog}: {message}\n")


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


def _parser():
    p = _Parser(prog="python3 -m i2m_view", description="Pictures of a model work file (PNG).",
                epilog="Exit status: 0 done, 1 the files can be read but do not match (layout or size),\n"
                       "2 a usage error or invalid request, or a file that cannot be read.\n\nField names, each followed by its other names:\n" + names.listing(),
                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--version", action="version", version=f"i2m-view {_version()}")
    sub = p.add_subparsers(dest="command", required=True, parser_class=_Parser)
    common = _Parser(add_help=False)
    common.add_argument("work_file", help="the model work file")
    common.add_argument("--gdsinfo", metavar="FILE", help="its grid description file (WORK_FILE.gdsinfo)")
    common.add_argument("-o", "--output", metavar="PNG", help="the picture to write")

    m = sub.add_parser("map", parents=[common], help="one field as a map",
                       description="Draw one field as a map: a level of a 3D field or a surface slot.",
                       epilog="FIELD is the work file's name or, beside it, a GRIB short name or CF "
                              "standard name:\n" + names.listing(),
                       formatter_class=argparse.RawDescriptionHelpFormatter)
    m.add_argument("field", metavar="FIELD",
                   help="3D: " + " ".join(FIELDS) + "; surface: " + " ".join(SURFACE) + "; or another name below")
    m.add_argument("--level", type=float, metavar="HPA", help="the level of a 3D field, in hPa")

    pr = sub.add_parser("profile", parents=[common], help="vertical profiles at a grid point",
                        description="Draw the vertical profiles of the 3D fields at one grid point.")
    at = pr.add_mutually_exclusive_group(required=True)
    at.add_argument("-p", "--point", type=_pair(int), metavar="I,J",
                    help="grid point, from 1; J = 1 is the southern row")
    at.add_argument("--latlon", type=_pair(float), metavar="LAT,LON",
                    help="the grid point nearest to LAT degrees north, LON degrees east "
                         "(write --latlon=LAT,LON when LAT is negative)")
    return p


def main(argv=None):
    args = _parser().parse_args(argv)
    prog = "python3 -m i2m_view"
    try:
        ds = open_work_file(args.work_file, args.gdsinfo)
        if args.command == "map":
            out = plot_map(ds, args.field, args.level, args.output)
        else:
            if args.latlon:
                grid = read_gdsinfo(ds.attrs["grid_description_file"])
                if not grid.is_latlon:
                    raise _Invalid(f"--latlon needs a latitude/longitude grid, and grid type {grid.kgds[1]} "
                                   "is not one")
                point = grid.nearest_point(*args.latlon)
                if point is None:
                    raise _Invalid(f"lat {args.latlon[0]:.3f}, lon {args.latlon[1]:.3f} lies outside the grid")
            else:
                point = args.point
            out = plot_profile(ds, point[0], point[1], args.output)
    except ShrankError as e:
        print(f"{prog}: {e}", file=sys.stderr)
        return 2
    except (GdsinfoError, WorkFileError) as e:
        print(f"{prog}: {e}", file=sys.stderr)
        return 1
    except (OSError, _Invalid, ValueError) as e:
        print(f"{prog}: {e}", file=sys.stderr)
        return 2
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
