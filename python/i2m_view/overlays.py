"""What a synoptic chart draws over its shaded field: labelled contours of a
field, and the wind as barbs in knots or as vectors, thinned to the grid."""

import math

import numpy as np
from matplotlib.ticker import MaxNLocator

from .scales import default_scale, shown_values

KNOTS_PER_MS = 3600.0 / 1852.0

# About this many barbs across the chart, whatever the grid's size.
BARBS_ACROSS = 18


def contour_levels(var, level, values, kelvin=False):
    """The contour values of `var` over `values` (in the unit shown): every
    interval of its fixed scale, or ten even steps without one."""
    valid = values[np.isfinite(values)]
    if not valid.size or valid.min() == valid.max():
        return []
    scale = default_scale(var, level, kelvin)
    if scale is None:
        return list(MaxNLocator(10).tick_values(valid.min(), valid.max()))
    return scale.levels(float(valid.min()), float(valid.max()))


def draw_contours(ax, x, y, var, level, values, kelvin=False, colour="k"):
    """Labelled contour lines of `values` (shown unit); the interval used, or
    None when nothing could be drawn."""
    levels = contour_levels(var, level, values, kelvin)
    if len(levels) == 0 or min(values.shape) < 2:
        return None
    lines = ax.contour(x, y, values, levels=levels, colors=colour, linewidths=1.0, zorder=5)
    ax.clabel(lines, fontsize=8, fmt="%g", inline_spacing=2)
    scale = default_scale(var, level, kelvin)
    return scale.step if scale else None


def thinning(nx, ny, dx=1.0, dy=1.0):
    """Strides (along x, along y) that leave about BARBS_ACROSS points along
    the longer side, equally far apart in both directions."""
    span = max(nx * dx, ny * dy)
    apart = span / BARBS_ACROSS
    return max(1, math.ceil(apart / dx)), max(1, math.ceil(apart / dy))


def draw_wind(ax, x, y, u, v, vectors=False, lat=None):
    """Barbs in knots (flipped south of the equator) or vectors in m/s at
    every thinned point where both components are there."""
    dx = abs(float(x[1] - x[0])) if len(x) > 1 else 1.0
    dy = abs(float(y[1] - y[0])) if len(y) > 1 else 1.0
    sx, sy = thinning(len(x), len(y), dx, dy)
    # Start half a stride in, so that the edges keep a margin.
    jj, ii = np.meshgrid(np.arange(sy // 2, len(y), sy), np.arange(sx // 2, len(x), sx), indexing="ij")
    uu, vv = u[jj, ii], v[jj, ii]
    ok = np.isfinite(uu) & np.isfinite(vv)
    xx, yy = np.asarray(x)[ii][ok], np.asarray(y)[jj][ok]
    uu, vv = uu[ok], vv[ok]
    if vectors:
        q = ax.quiver(xx, yy, uu, vv, color="k", zorder=6, width=0.0025)
        ax.quiverkey(q, 0.8, 0.03, 20.0, "20 m/s", labelpos="W", coordinates="axes", fontproperties={"size": 8},
                     zorder=7)
        return "m/s"
    flip = (yy < 0) if lat is not None else np.zeros(yy.shape, dtype=bool)
    ax.barbs(xx, yy, uu * KNOTS_PER_MS, vv * KNOTS_PER_MS, length=5.5, linewidth=0.7, color="k", zorder=6,
             flip_barb=flip)
    return "kn"


def shown(ds, var, kelvin=False):
    """The values of `var` in ds (one level already chosen) in the unit shown, as float64."""
    return shown_values(var, np.asarray(ds[var].values, dtype=np.float64), kelvin)
