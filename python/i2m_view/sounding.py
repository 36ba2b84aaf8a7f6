"""A skew-T log-p diagram of one grid point: temperature and dew point
against pressure, over dry and moist adiabats and lines of saturation mixing
ratio, with the wind as barbs beside it.

The diagram is drawn with plain matplotlib: x is the temperature plus
SKEW · ln(1000 hPa / p), so that isotherms lean to the right; y is the
pressure on a log axis."""

import math

import numpy as np
from matplotlib.lines import Line2D
from matplotlib.patches import Patch

from .overlays import KNOTS_PER_MS
from .plot import _figure, _save, column
from .scales import CELSIUS_OFFSET

SIZE = (1000, 900)
SKEW = 35.0
P0 = 1000.0
TOP = 100.0  # hPa: the diagram's top, or the file's highest level below it
T_RANGE = (-40.0, 50.0)  # °C at the bottom of the diagram

RD, CP, LV, EPSILON = 287.04, 1005.7, 2.501e6, 0.622
KAPPA = RD / CP

SURFACE_COLOUR = "#a6761d"


def saturation_vapour_pressure(t_c):
    """hPa over water at t_c °C (Bolton 1980)."""
    return 6.112 * np.exp(17.67 * t_c / (t_c + 243.5))


def dew_point(q, p):
    """°C of specific humidity q (kg/kg) at p hPa; NaN where q is not above 0."""
    q = np.where(q > 0, q, np.nan)
    e = q * p / (EPSILON + (1.0 - EPSILON) * q)
    a = np.log(e / 6.112)
    return 243.5 * a / (17.67 - a)


def dry_adiabat(theta_c, p):
    return (theta_c + CELSIUS_OFFSET) * (p / P0) ** KAPPA - CELSIUS_OFFSET


def moist_adiabats(start_c, p):
    """°C along pseudo-adiabats through start_c at 1000 hPa, at each of p
    (descending from 1000 hPa up and from 1000 hPa down), by steps in ln p."""
    def slope(t_k, pp):  # dT/d(ln p)
        es = saturation_vapour_pressure(t_k - CELSIUS_OFFSET)
        rs = EPSILON * es / (pp - es)
        return (RD * t_k + LV * rs) / (CP + LV * LV * rs * EPSILON / (RD * t_k * t_k))

    out = np.empty((len(start_c), len(p)))
    upward = sorted((k for k, v in enumerate(p) if v <= P0), key=lambda k: -p[k])
    downward = sorted((k for k, v in enumerate(p) if v > P0), key=lambda k: p[k])
    for path in (upward, downward):
        t = np.asarray(start_c, dtype=float) + CELSIUS_OFFSET
        lnp = math.log(P0)
        for k in path:
            goal = math.log(p[k])
            n = max(1, int(abs(goal - lnp) / 0.01))
            h = (goal - lnp) / n
            for _ in range(n):  # second-order Runge-Kutta
                k1 = slope(t, math.exp(lnp))
                k2 = slope(t + h * k1, math.exp(lnp + h))
                t = t + h * (k1 + k2) / 2.0
                lnp += h
            out[:, k] = t - CELSIUS_OFFSET
    return out


def mixing_ratio_line(w_gkg, p):
    """°C at which air at p hPa is saturated with w_gkg g/kg."""
    w = w_gkg / 1000.0
    e = w * p / (EPSILON + w)
    a = np.log(e / 6.112)
    return 243.5 * a / (17.67 - a)


def skewed(t_c, p):
    return t_c + SKEW * np.log(P0 / p)


def _backdrop(ax, bottom, top):
    p = np.geomspace(bottom, top, 60)
    for isotherm in range(-120, 60, 10):
        ax.plot(skewed(np.full_like(p, isotherm), p), p, color="#999999", linewidth=0.6, zorder=1)
    for theta in range(-30, 210, 10):
        ax.plot(skewed(dry_adiabat(theta, p), p), p, color="#c2662d", linewidth=0.6, alpha=0.6, zorder=1)
    starts = np.arange(-20.0, 41.0, 4.0)
    moist = moist_adiabats(starts, p)
    for row in moist:
        ax.plot(skewed(row, p), p, color="#2c7fb8", linewidth=0.6, linestyle="--", alpha=0.7, zorder=1)
    low = p[p >= 600.0]
    for w in (0.4, 1.0, 2.0, 4.0, 7.0, 10.0, 16.0, 24.0):
        t = mixing_ratio_line(w, low)
        ax.plot(skewed(t, low), low, color="#31a354", linewidth=0.7, linestyle=":", zorder=1)
        ax.text(skewed(t[-1], low[-1]), low[-1] * 0.985, f"{w:g}", color="#31a354", fontsize=7, ha="center",
                va="bottom", clip_on=True)


def plot_sounding(ds, i, j, output=None):
    """Draws the skew-T log-p diagram of grid point (i, j), from 1, as a PNG
    of SIZE pixels; returns the path written."""
    fig, name = sounding_figure(ds, i, j)
    return _save(fig, output or name)


def sounding_figure(ds, i, j):
    """The figure of plot_sounding and its default file name."""
    c = column(ds, i, j)
    ds, col = c.ds, c.col
    p = np.asarray(ds["level"].values, dtype=np.float64)
    t = np.asarray(col["tp"].values, dtype=np.float64) - CELSIUS_OFFSET
    td = dew_point(np.asarray(col["qnew2"].values, dtype=np.float64), p)
    u = np.asarray(col["uw"].values, dtype=np.float64)
    v = np.asarray(col["vw"].values, dtype=np.float64)
    psfc = float(col["psfc"])
    bottom = max(1050.0, float(np.max(p)) * 1.01, psfc * 1.01 if np.isfinite(psfc) else 0.0)
    top = max(TOP, float(np.min(p)))
    shown = (p >= top) & (p <= bottom)
    below = shown & np.isfinite(psfc) & (p > psfc)

    fig = _figure(SIZE)
    ax, side = fig.subplots(1, 2, sharey=True, gridspec_kw={"width_ratios": [10, 1], "wspace": 0.0})
    ax.set_yscale("log")
    ax.set_ylim(bottom, top)
    ticks = [v for v in (1000, 925, 850, 700, 600, 500, 400, 300, 250, 200, 150, 100) if top <= v <= bottom]
    ax.set_yticks(ticks)
    ax.set_yticklabels([f"{v:g}" for v in ticks])
    ax.minorticks_off()
    ax.set_ylabel("pressure (hPa)")
    x0 = skewed(np.array(T_RANGE), bottom)
    ax.set_xlim(*x0)
    t_ticks = np.arange(T_RANGE[0], T_RANGE[1] + 1, 10.0)
    ax.set_xticks(skewed(t_ticks, bottom))
    ax.set_xticklabels([f"{v:g}" for v in t_ticks])
    ax.set_xlabel("temperature (°C), isotherms leaning right")
    _backdrop(ax, bottom, top)

    above = shown & ~below
    for values, colour, label in ((t, "#d62728", "temperature"), (td, "#2ca02c", "dew point (from q and p)")):
        line = np.where(shown, values, np.nan)
        ax.plot(skewed(line, p), p, color=colour, linewidth=2.2, zorder=3, label=label)
        ax.plot(skewed(np.where(above, values, np.nan), p), p, "o", color=colour, markersize=3.5, zorder=3)
        # The converter's values below the ground: hollow marks.
        ax.plot(skewed(np.where(below, values, np.nan), p), p, "o", markerfacecolor="white", color=colour,
                markersize=5, zorder=3)
    handles, _ = ax.get_legend_handles_labels()
    handles += [Line2D([], [], color="#c2662d", linewidth=0.8, label="dry adiabat"),
                Line2D([], [], color="#2c7fb8", linewidth=0.8, linestyle="--", label="moist adiabat"),
                Line2D([], [], color="#31a354", linewidth=0.8, linestyle=":", label="saturation mixing ratio (g/kg)")]
    if np.isfinite(psfc):
        for a in (ax, side):
            a.axhspan(psfc, bottom, color=SURFACE_COLOUR, alpha=0.15, linewidth=0, zorder=0)
            a.axhline(psfc, color=SURFACE_COLOUR, linestyle="--", linewidth=1.2, zorder=2)
        handles.append(Patch(color=SURFACE_COLOUR, alpha=0.3,
                             label=f"below the surface ({psfc:.1f} hPa): {int(below.sum())} level(s), hollow"))
    ax.legend(handles=handles, loc="upper right", fontsize=8, framealpha=0.9)
    ax.grid(False)

    ok = shown & np.isfinite(u) & np.isfinite(v)
    lat = float(col["lat"]) if "lat" in col.coords else 0.0
    side.barbs(np.zeros(ok.sum()), p[ok], u[ok] * KNOTS_PER_MS, v[ok] * KNOTS_PER_MS, length=6.5, linewidth=0.8,
               flip_barb=lat < 0, clip_on=False)
    side.set_xlim(-1, 1)
    side.set_xticks([])
    side.set_xlabel("wind (kn)")
    side.tick_params(left=False)

    fig.suptitle(f"Sounding at {c.where}, {c.valid_time}", fontsize=14, fontweight="bold")
    ax.set_title(f"{c.name}. Surface pressure {psfc:.1f} hPa, topography {float(col['topo']):.0f} m", fontsize=10)
    return fig, f"{c.base}.sounding.{i}.{j}.png"

