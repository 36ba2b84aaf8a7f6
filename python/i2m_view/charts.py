"""Many maps in one call: the charts asked for, each work file times each
field and level and each preset, checked against the files before the
first is drawn, then drawn one after another on the same scales. Only the
scales over many files need numpy, which --help does without."""

import os
from dataclasses import dataclass, replace

from .fields import FIELDS, SOIL
from .names import resolve
from .scales import shown_values


@dataclass(frozen=True)
class Chart:
    var: str
    level: float | None = None
    contours: tuple[str, float | None] | None = None  # (field, level or None for the chart's own)
    wind: float | str | None = None  # hPa, or "bottom"
    preset: str | None = None

    def file_name(self, work_path):
        base = os.path.basename(work_path)
        if self.preset:
            return f"{base}.{self.preset}.png"
        return f"{base}.{self.var}" + ("" if self.level is None else f".{self.level:g}hPa") + ".png"


#: The charts forecasters read first.
PRESETS = {
    "z500": Chart("tp", 500.0, contours=("ht", 500.0), preset="z500"),
    "t850": Chart("tp", 850.0, wind=850.0, preset="t850"),
    "msl": Chart("mslp", None, contours=("mslp", None), wind="bottom", preset="msl"),
}
PRESET_HELP = {
    "z500": "500 hPa temperature, shaded, with the height every 60 m",
    "t850": "850 hPa temperature with the wind",
    "msl": "mean sea-level pressure every 4 hPa with the wind of the lowest level",
}


def field_and_level(text):
    """('tp', 850.0) of 'tp:850', ('mslp', None) of 'mslp'; the field by any
    of its names. ValueError naming what is wrong."""
    name, colon, level = text.partition(":")
    var = resolve(name)
    if not colon:
        return var, None
    try:
        return var, float(level)
    except ValueError:
        raise ValueError(f"'{text}': the level after ':' is not a number of hPa") from None


def plan(fields, levels, presets, contours=None, wind=None):
    """The Charts of one work file: each field (FIELD[:HPA]) at its own level
    or at each of `levels`, then each preset, with the call's overlays."""
    charts = []
    extra = {k: v for k, v in (("contours", contours), ("wind", wind)) if v is not None}
    for var, level in fields:
        if var in FIELDS:
            for hpa in ([level] if level is not None else levels) or [None]:
                charts.append(Chart(var, hpa, **extra))
        elif level is not None or not any(v in FIELDS for v, _ in fields) and levels:
            raise ValueError(f"{var} is a surface field: it has no level")
        else:
            charts.append(Chart(var, None, **extra))
    for name in presets:
        charts.append(replace(PRESETS[name], **extra))
    return charts


def with_levels(chart):
    """The chart with its contours' level filled in from its own."""
    if chart.contours is None or chart.contours[1] is not None or chart.contours[0] not in FIELDS:
        return chart
    return replace(chart, contours=(chart.contours[0], chart.level))


def shaded_values(ds, chart, kelvin):
    """The values a chart shades, in the unit shown, the sea left out of the
    soil fields, and empty soil cells; a flat array of the finite ones."""
    import numpy as np

    if "time" in ds.dims:
        ds = ds.isel(time=0)
    da = ds[chart.var]
    if chart.level is not None:
        levels = ds["level"].values
        da = da.isel(level=int(np.flatnonzero(np.abs(levels - chart.level) <= 0.005)[0]))
    raw = np.asarray(da.values, dtype=np.float64)
    keep = np.isfinite(raw)
    if chart.var in SOIL:
        keep &= (np.asarray(ds["lsm"].values) != 0.0) & (raw != 0.0)
    return shown_values(chart.var, raw[keep], kelvin)


def common_ranges(datasets, charts, kelvin):
    """{(field, level): (lo, hi)} over every work file: one scale for all times."""
    import numpy as np

    found: dict[tuple[str, float | None], tuple[float, float]] = {}
    for ds in datasets:
        for chart in charts:
            values = shaded_values(ds, chart, kelvin)
            if values.size:
                key = (chart.var, chart.level)
                lo, hi = found.get(key, (np.inf, -np.inf))
                found[key] = (min(lo, float(values.min())), max(hi, float(values.max())))
    return {k: (lo, hi) if lo < hi else (lo - 0.5, hi + 0.5) for k, (lo, hi) in found.items()}


def range_for(ranges, chart):
    """The --range that applies to a chart: FIELD:HPA=, then FIELD=, then the bare one."""
    for key in ((chart.var, chart.level), (chart.var, None), None):
        if key in ranges:
            return ranges[key]
    return None
