"""The grid description file beside a model work file: levels, kgds, labels.

Every line is checked against the layout the converter writes; blanks and
line ends may differ.
"""

from dataclasses import dataclass, field
from decimal import Decimal
from fractions import Fraction
import math
import os
import re
from typing import NoReturn

import numpy as np

from i2m_common.files import read_regular

FIXED_LINES = 38
MAX_BYTES = 16 * 1024 * 1024

#: (variable name, label name, label unit) of the 3D fields, in record order.
FIELDS_3D = (
    ("uw", "Zonal wind", "m/s"),
    ("vw", "Meridional wind", "m/s"),
    ("ht", "Geopotential height", "m"),
    ("qnew2", "Specific humidity", "kg/kg"),
    ("tp", "Temperature", "K"),
)

#: The same for the surface slots 1 to 12.
SLOTS = (
    ("lsm", "Land-sea mask", ""),
    ("mslp", "M S L Pressure", "hPa"),
    ("psfc", "Surface Pressure", "hPa"),
    ("topo", "Topography", "m"),
    ("soilt1", "Soil Temperature layer 1", "K"),
    ("soilm1", "Soil Moisture layer 1", "0-1"),
    ("soilt2", "Soil Temperature layer 2", "K"),
    ("soilm2", "Soil Moisture layer 2", "0-1"),
    ("soilt3", "Soil Temperature layer 3", "K"),
    ("soilm3", "Soil Moisture layer 3", "0-1"),
    ("soilt4", "Soil Temperature layer 4", "K"),
    ("soilm4", "Soil Moisture layer 4", "0-1"),
)

MAX_RECORD_BYTES = 2**31 - 1
FLOAT_TINY = float(np.finfo(np.float32).tiny)
FLOAT_MAX = float(np.finfo(np.float32).max)


class GdsinfoError(ValueError):
    """The file is not a grid description file; the message names the line."""


def _printable(s):
    """s with each control character shown as \\xHH, as the inspection tool
    shows it: a carriage return or an escape would garble the message line."""
    return "".join(f"\\x{ord(c):02x}" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in s)


def _fault(path, fault):
    return GdsinfoError(_printable(f"{path}: {fault}"))


def _float32(text):
    """The 4-byte float nearest to the decimal text (ties to even), rounded
    once, as the inspection tool's reader rounds it: through a double first
    could land on the other side of a midpoint. Infinity beyond the largest
    float."""
    near = float(text)  # decides the far cases without big numbers
    if abs(near) >= 1e39:
        return math.copysign(math.inf, near)
    if abs(near) <= 1e-46:
        return math.copysign(0.0, near)
    sign, digits, exponent = Decimal(text).as_tuple()
    assert isinstance(exponent, int)  # a finite number, as the callers checked
    # 120 significant digits, and a last one standing for any others, decide
    # the rounding of every 4-byte float.
    if len(digits) > 120:
        exponent += len(digits) - 121
        digits = digits[:120] + ((1,) if any(digits[120:]) else (0,))
    x = Fraction(int("".join(map(str, digits)))) * Fraction(10) ** exponent
    # The place of the last of 24 significant bits, at least the subnormals'.
    e = x.numerator.bit_length() - x.denominator.bit_length() - 24
    while x >= Fraction(2) ** (e + 24):
        e += 1
    while x < Fraction(2) ** (e + 23):
        e -= 1
    e = max(e, -149)
    scaled = x / Fraction(2) ** e
    m, rest = divmod(scaled.numerator, scaled.denominator)
    if 2 * rest > scaled.denominator or (2 * rest == scaled.denominator and m % 2):
        m += 1
    value = Fraction(m) * Fraction(2) ** e
    magnitude = math.inf if value > Fraction(FLOAT_MAX) else float(value)
    return -magnitude if sign else magnitude


@dataclass
class Label:
    name: str  # as written, without its padding
    unit: str  # inside the parentheses, trimmed; "" for "( )"


@dataclass
class GridInfo:
    pa: list[float]  # level pressures in Pa, level 1 (bottom) first
    kgds: dict[int, int]  # element number -> value: 1 to 11 and 20
    fields: list[Label] = field(default_factory=list)  # Labels of the 3D fields
    slots: list[Label] = field(default_factory=list)  # Labels of the 12 slots

    @property
    def nx(self):
        return self.kgds[2]

    @property
    def ny(self):
        return self.kgds[3]

    @property
    def nz(self):
        return len(self.pa)

    @property
    def is_latlon(self):
        return self.kgds[1] == 0

    def latitudes(self):
        """Degrees north of rows 1 to ny: south to north."""
        step = abs(self.kgds[10])
        return [(self.kgds[4] + j * step) / 1000.0 for j in range(self.ny)]

    def longitudes(self):
        """Degrees east of columns 1 to nx: west to east, not wrapped."""
        step = abs(self.kgds[9])
        return [(self.kgds[5] + i * step) / 1000.0 for i in range(self.nx)]

    def nearest_point(self, lat, lon):
        """(i, j) from 1 nearest to lat, lon in degrees; None when the place is
        more than half a step outside the grid. Longitudes count modulo 360."""
        j = _nearest_index(lat * 1000.0 - self.kgds[4], abs(self.kgds[10]), self.ny)
        half = abs(self.kgds[9]) / 2.0
        east = math.fmod(lon * 1000.0 - self.kgds[5] + half, 360000.0)
        if east < 0:
            east += 360000.0
        i = _nearest_index(east - half, abs(self.kgds[9]), self.nx)
        if i is None or j is None:
            return None
        return i, j


def _nearest_index(offset, step, n):
    if step == 0:
        return 1 if offset == 0 else None
    f = offset / step
    if not (-0.5 <= f < n - 0.5):
        return None
    return int(math.floor(f + 0.5)) + 1


# Only these count as blanks, as in the inspection tool: any other control
# character is part of the text and makes it differ from the layout.
BLANKS = " \t\r"


def _trim(s):
    return s.strip(BLANKS)


def _collapse(s):
    return re.sub(f"[{BLANKS}]+", " ", _trim(s))


class _Lines:
    def __init__(self, text, path):
        self.path = path
        lines = text.split("\n")
        while lines and not _trim(lines[-1]):
            lines.pop()
        self.lines = lines

    def at(self, n):
        return _trim(self.lines[n - 1])

    def fail(self, n, expected) -> NoReturn:
        raise _fault(self.path, f'line {n}: expected {expected}, found "{self.at(n)}"')

    def expect_text(self, n, text):
        if _collapse(self.at(n)) != text:
            self.fail(n, f'"{text}"')

    def expect_empty(self, n):
        if self.at(n):
            self.fail(n, "an empty line")

    def integer_with(self, n, label, what):
        m = re.fullmatch(f"(-?[0-9]+)[{BLANKS}]+(.*)", self.at(n))
        if not m or _collapse(m.group(2)) != label or not -2**31 <= int(m.group(1)) < 2**31:
            self.fail(n, f'{what} followed by "{label}"')
        return int(m.group(1))

    def pressure(self, n):
        # A 4-byte float, as the inspection tool reads it: positive and
        # normal once rounded, so that beyond its range (1e39), below it
        # (1e-50) or among the subnormals (1e-40) is refused.
        s = self.at(n)
        ok = re.fullmatch(r"-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?", s)
        v = _float32(s) if ok else math.nan
        if not FLOAT_TINY <= v <= FLOAT_MAX:
            self.fail(n, "a positive pressure in Pa")
        return v

    def label(self, n, name, unit):
        s = self.at(n)
        m = re.fullmatch(r"(.*)\((.*)\)", s)
        if not m or _collapse(m.group(1)) != name or _trim(m.group(2)) != unit:
            self.fail(n, f'the label "{name} ({unit or " "})"')
        return Label(_trim(m.group(1)), _trim(m.group(2)))


def parse_gdsinfo(text, path="<text>"):
    """GridInfo from the text of a grid description file; GdsinfoError if it
    does not have the layout."""
    lines = _Lines(text, path)
    if not lines.lines:
        raise _fault(path, "empty file")
    nz = lines.integer_with(1, "=> Number of Levels", "the number of levels")
    if nz < 0:
        lines.fail(1, "a number of levels of at least 0")
    want = nz + FIXED_LINES
    if len(lines.lines) != want:
        raise _fault(path, f"{len(lines.lines)} lines, but {nz} levels need {want}")
    lines.expect_text(2, "Pressure in Pa")
    # The file lists the top level first.
    pa = [lines.pressure(n) for n in range(3, nz + 3)][::-1]
    kgds = {}
    n = nz + 3
    for e in range(1, 13):
        # The twelfth line carries element 20 under the label of element 12.
        kgds[20 if e == 12 else e] = lines.integer_with(n, f"kgds({e})", "an integer")
        n += 1
    lines.expect_empty(n)
    lines.expect_text(n + 1, "Fields names and writing order")
    lines.expect_empty(n + 2)
    lines.expect_text(n + 3, "3D")
    lines.expect_text(n + 4, "first written record: botton of the atmosphere")
    n += 5
    fields = [lines.label(n + f, name, unit) for f, (_, name, unit) in enumerate(FIELDS_3D)]
    n += len(FIELDS_3D)
    lines.expect_empty(n)
    lines.expect_text(n + 1, "2D")
    n += 2
    slots = [lines.label(n + s, name, unit) for s, (_, name, unit) in enumerate(SLOTS)]
    g = GridInfo(pa=pa, kgds=kgds, fields=fields, slots=slots)
    if g.nx < 1 or g.ny < 1:
        raise _fault(path, f"a grid of {g.nx} x {g.ny} points (kgds(2) x kgds(3)) holds no point")
    if 4 * g.nx * g.ny > MAX_RECORD_BYTES:
        raise _fault(path, f"a grid of {g.nx} x {g.ny} points makes records longer than 2^31 - 1 bytes")
    return g


def read_gdsinfo(path):
    """GridInfo of the file at path."""
    path = os.fspath(path)
    data = read_regular(path, MAX_BYTES)
    if len(data) > MAX_BYTES:
        raise _fault(path, "too large to be a grid description file")
    return parse_gdsinfo(data.decode("latin-1"), path)
