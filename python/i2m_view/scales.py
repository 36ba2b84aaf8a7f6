"""The fixed colour scales and contour intervals of the charts, and the units
they are shown in.

A field's range covers what its climatology holds at a level, from the
polar winter to the tropics, so that every time of a batch is drawn on one
scale; docs/python.md gives the table and where it comes from. Between the
tabled levels the range is interpolated in log-pressure, and the contour
interval is that of the nearer tabled level."""

import math
from dataclasses import dataclass

#: Shown in degrees Celsius unless kelvin are asked for.
TEMPERATURES = ("tp", "soilt1", "soilt2", "soilt3", "soilt4")
CELSIUS_OFFSET = 273.15


@dataclass(frozen=True)
class Scale:
    lo: float
    hi: float
    step: float  # the contour interval

    def levels(self, lo: float | None = None, hi: float | None = None) -> list[float]:
        """The contour values, multiples of the interval, from lo to hi (by
        default the scale's own range)."""
        lo = self.lo if lo is None else lo
        hi = self.hi if hi is None else hi
        first, last = math.ceil(lo / self.step - 1e-9), math.floor(hi / self.step + 1e-9)
        return [round(n * self.step, 10) for n in range(first, last + 1)]


# hPa: (lo, hi, interval) in the unit shown by default (°C for temperatures).
Range = tuple[float, float, float]

_BY_LEVEL: dict[str, dict[int, Range]] = {
    "tp": {1000: (-40, 40, 4), 925: (-40, 36, 4), 850: (-40, 32, 4), 700: (-44, 20, 4), 500: (-56, 4, 4),
           400: (-64, -8, 4), 300: (-72, -20, 4), 250: (-72, -28, 4), 200: (-76, -36, 4), 150: (-84, -40, 4),
           100: (-88, -48, 4), 50: (-88, -36, 4), 10: (-80, -16, 4)},
    "ht": {1000: (-400, 600, 40), 925: (200, 1200, 40), 850: (900, 1800, 30), 700: (2400, 3300, 30),
           500: (4800, 6000, 60), 400: (6200, 7700, 60), 300: (8000, 9800, 120), 250: (9000, 11200, 120),
           200: (10400, 12600, 120), 150: (12300, 14600, 120), 100: (15000, 17000, 120),
           50: (19000, 21200, 120), 10: (28000, 32000, 240)},
    "uw": {1000: (-25, 25, 5), 850: (-30, 30, 5), 700: (-40, 40, 5), 500: (-50, 50, 10), 300: (-70, 70, 10),
           250: (-80, 80, 10), 200: (-80, 80, 10), 100: (-50, 50, 10), 50: (-50, 50, 10), 10: (-80, 80, 10)},
    "qnew2": {1000: (0, 0.024, 0.002), 850: (0, 0.016, 0.002), 700: (0, 0.012, 0.001),
              500: (0, 0.006, 0.0005), 300: (0, 0.001, 0.0001), 200: (0, 0.0003, 0.00003),
              100: (0, 0.00002, 0.000002), 10: (0, 0.00001, 0.000001)},
}
_BY_LEVEL["vw"] = _BY_LEVEL["uw"]

_SURFACE: dict[str, Range] = {
    "mslp": (960, 1050, 4), "psfc": (500, 1050, 20), "topo": (0, 5000, 500),
    "soilt1": (-30, 40, 5), "soilt2": (-30, 40, 5), "soilt3": (-20, 35, 5), "soilt4": (-20, 35, 5),
    # Volumetric, seldom above 0.5 but over land ice (1.0).
    **{f"soilm{n}": (0, 0.5, 0.05) for n in range(1, 5)},
}


def unit_shown(var: str, unit: str, kelvin: bool = False) -> str:
    """The unit a chart shows `var` in, given the file's unit."""
    return "°C" if var in TEMPERATURES and not kelvin else unit


def shown_values(var, values, kelvin=False):
    """The file's values in the unit shown."""
    return values - CELSIUS_OFFSET if var in TEMPERATURES and not kelvin else values


def _to_unit(var: str, lo: float, hi: float, kelvin: bool) -> tuple[float, float]:
    if var in TEMPERATURES and kelvin:
        return lo + CELSIUS_OFFSET, hi + CELSIUS_OFFSET
    return lo, hi


def default_scale(var: str, level: float | None = None, kelvin: bool = False) -> Scale | None:
    """The fixed Scale of `var` (at `level` hPa for a 3D field), in the unit
    shown; None for a field without one (the land-sea mask)."""
    if var in _SURFACE:
        lo, hi, step = _SURFACE[var]
        lo, hi = _to_unit(var, lo, hi, kelvin)
        return Scale(lo, hi, step)
    table = _BY_LEVEL.get(var)
    if table is None or level is None:
        return None
    tabled = sorted(table)
    p = min(max(level, tabled[0]), tabled[-1])
    below = max(v for v in tabled if v <= p)
    above = min(v for v in tabled if v >= p)
    near = min(tabled, key=lambda v: abs(math.log(v / p)))
    step = table[near][2]
    if below == above:
        lo, hi = table[below][:2]
    else:
        w = math.log(p / below) / math.log(above / below)
        lo = table[below][0] + w * (table[above][0] - table[below][0])
        hi = table[below][1] + w * (table[above][1] - table[below][1])
        lo, hi = math.floor(lo / step) * step, math.ceil(hi / step) * step
    lo, hi = _to_unit(var, lo, hi, kelvin)
    return Scale(lo, hi, step)
