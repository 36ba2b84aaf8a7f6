"""The golden pair the reader's tests read, as the converter wrote it.

golden/marked_4x3x3 (see golden/README.md): 4 x 3 points on 1000, 975 and
950 hPa over 10N-12N, 20W-17W, with -99999.0, NaN and empty soil cells in
known places. tests/convert/e2e/golden_pair_test.cc proves it is the converter's own.
"""

import pathlib
import shutil

import numpy as np

GOLDEN = pathlib.Path(__file__).parent / "golden" / "marked_4x3x3"
NAME = "fx.MULwrk"
NX, NY, NZ = 4, 3, 3
KGDS = [0, NX, NY, 10000, -20000, 128, 12000, -17000, 1000, 1000, 64, 255]


def gdsinfo_text():
    return (GOLDEN / (NAME + ".gdsinfo")).read_text()


def records():
    """All 5·nz + 12 records as an array (record, j, i), record 1 first."""
    return np.fromfile(GOLDEN / NAME, dtype="<f4").reshape(5 * NZ + 12, NY, NX)


def write_fixture(directory):
    """Copies the pair into directory; returns the work file's path."""
    for name in (NAME, NAME + ".gdsinfo"):
        shutil.copyfile(GOLDEN / name, directory / name)
    return directory / NAME


def unequal_steps(directory):
    """Makes the pair in directory 0.5 degrees between rows, 10N to 11N, and
    still 1 degree between columns: a reader that takes one step for the
    other puts the rows in the wrong place."""
    path = directory / (NAME + ".gdsinfo")
    text = path.read_text()
    for old, new in (("       12000 kgds(7)", "       11000 kgds(7)"),
                     ("        1000 kgds(10)", "         500 kgds(10)")):
        assert old in text
        text = text.replace(old, new)
    path.write_text(text)


def big_pair(directory, nx, ny, levels_hpa, name="big.MULwrk"):
    """A pair of nx x ny points on levels_hpa (the bottom first) in directory,
    its work file sparse: all zeros, it takes no room however large."""
    lines = gdsinfo_text().split("\n")
    nz = len(levels_hpa)
    pressures = [f"   {100.0 * p:.4f}    " for p in reversed(levels_hpa)]
    rest = lines[2 + NZ:]
    rest[1], rest[2] = f"{nx:12d} kgds(2)", f"{ny:12d} kgds(3)"
    (directory / (name + ".gdsinfo")).write_text("\n".join([f"{nz:12d}  => Number of Levels", lines[1]] + pressures
                                                           + rest))
    path = directory / name
    with open(path, "wb") as f:
        f.truncate((5 * nz + 12) * 4 * nx * ny)
    return path
