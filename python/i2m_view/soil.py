"""The depths of the work file's soil layers, from the mapping table of
grib2input that made the case.

The front end writes two soil records, layers 1+2 and layers 3+4 (each the
mean of its table entries), and the converter gives layer 2 the record of
layer 1 and layer 3 that of layer 4; so layers 1 and 2 span the entries of
soilt12 (soilm12), layers 3 and 4 those of soilt34 (soilm34)."""

import os
import pathlib

from i2m_common.files import read_regular

PACKAGE = pathlib.Path(__file__).resolve().parent
# Installed (PREFIX/lib/python3/dist-packages/i2m_view), then the source and
# build trees (python/i2m_view, staged/python/i2m_view).
TABLE_FOLDERS = (PACKAGE.parents[3] / "share" / "input2modeldata" / "tables", PACKAGE.parents[1] / "share" / "tables")
DEFAULT_TABLE = "gfs"
TABLE_LIMIT = 1 << 20


class TableError(ValueError):
    """A mapping table that cannot give the soil's depths."""


def table_path(name):
    """The file of a shipped table's name (gfs, ecmwf, era5, ifs-open) or the path given."""
    if os.sep in name or name.endswith(".table"):
        return name
    for folder in TABLE_FOLDERS:
        path = folder / f"{name}.table"
        if path.is_file():
            return str(path)
    known = sorted({p.stem for f in TABLE_FOLDERS if f.is_dir() for p in f.glob("*.table")})
    raise TableError(f"--table {name}: no shipped table of that name (there are: {', '.join(known) or 'none'}); "
                     "give a path for a table of your own")


def layer_depths(name=DEFAULT_TABLE):
    """{soil variable (soilt1 ... soilm4): (top, bottom) in cm} of the table."""
    path = table_path(name)
    text = read_regular(path, TABLE_LIMIT).decode("utf-8", "replace")
    spans: dict[str, tuple[float, float]] = {}
    for number, line in enumerate(text.splitlines(), start=1):
        words = line.split("#", 1)[0].split()
        if len(words) < 4 or not words[0].startswith("soil"):
            continue
        # N:TOP-BOTTOM names a layer by its number; its depths follow the colon.
        number_text, colon, layer = words[3].rpartition(":")
        try:
            if colon and not number_text.isdigit():
                raise ValueError(number_text)
            top, bottom = (float(v) for v in layer.split("-"))
        except ValueError:
            raise TableError(f"{path}: line {number}: soil layer '{words[3]}' is not TOP-BOTTOM or N:TOP-BOTTOM "
                             "in cm") from None
        lo, hi = spans.get(words[0], (top, bottom))
        spans[words[0]] = (min(lo, top), max(hi, bottom))
    depths = {}
    for kind in ("t", "m"):
        for pair, layers in (("12", (1, 2)), ("34", (3, 4))):
            if f"soil{kind}{pair}" in spans:
                for n in layers:
                    depths[f"soil{kind}{n}"] = spans[f"soil{kind}{pair}"]
    return depths


def describe(depth):
    """0-40 cm, as a title shows a layer."""
    return f"{depth[0]:g}-{depth[1]:g} cm"
