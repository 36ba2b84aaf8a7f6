"""Pictures of a work file: a map of one field, vertical profiles at a point.

Both draw on a figure of fixed pixel size and write a PNG.
"""

import math
import os

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import BoundaryNorm, ListedColormap  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import FuncFormatter, MaxNLocator, NullFormatter  # noqa: E402

from i2m_common.files import staged  # noqa: E402

from .fields import FIELDS, SOIL  # noqa: E402
from .names import resolve  # noqa: E402
from .reader import as_datetime  # noqa: E402

DPI = 100
MAP_SIZE = (1000, 750)
PROFILE_SIZE = (1200, 750)

MISSING_COLOUR = "#8c8c8c"
EMPTY_SOIL_COLOUR = "#d62fb4"
SEA_COLOUR = "#c6dbef"

# Colour map and whether the scale is centred on zero.
STYLE = {
    "uw": ("RdBu_r", True), "vw": ("RdBu_r", True), "ht": ("viridis", False),
    "qnew2": ("YlGnBu", False), "tp": ("RdYlBu_r", False), "mslp": ("viridis", False),
    "psfc": ("viridis", False), "topo": ("terrain", False),
}
CONTOURED = {"ht", "mslp", "psfc", "tp"}


def _lon_label(v, _pos=None):
    v = (v + 180.0) % 360.0 - 180.0
    if abs(v) < 1e-9:
        return "0°"
    return f"{abs(v):g}°{'E' if v > 0 else 'W'}"


def _lat_label(v, _pos=None):
    if abs(v) < 1e-9:
        return "0°"
    return f"{abs(v):g}°{'N' if v > 0 else 'S'}"


def _place(lat, lon):
    return f"{_lat_label(round(lat, 3))} {_lon_label(round(lon, 3))}"


def _points(n):
    return f"{n} point" if n == 1 else f"{n} points"


def _figure(size):
    return plt.figure(figsize=(size[0] / DPI, size[1] / DPI), dpi=DPI, layout="constrained")


def _save(fig, output):
    try:
        with staged(output) as temporary:
            fig.savefig(temporary, dpi=DPI, format="png")
    finally:
        plt.close(fig)
    return output


def show_time(t):
    """As a map's title shows it: 2011-10-11 00 UTC."""
    return t.strftime("%Y-%m-%d %H UTC")


def _one_time(ds):
    """The dataset at its one time, and that time as the titles show it."""
    if "time" not in ds.dims:
        return ds, "valid time unknown"
    ds = ds.isel(time=0)
    return ds, f"valid {show_time(as_datetime(ds['time'].values))}"


def _unit_shown(var, unit):
    if unit != "1":
        return unit
    return None if var == "lsm" else "fraction"


def _with_unit(text, unit):
    return f"{text} ({unit})" if unit else text


def _level_index(ds, level):
    levels = ds["level"].values
    hits = np.flatnonzero(np.abs(levels - level) <= 0.005)
    if hits.size == 0:
        have = ", ".join(f"{v:g}" for v in levels)
        raise ValueError(f"no level at {level:g} hPa; the levels are {have}")
    return int(hits[0])


def _geo_axes(ax, ds):
    ydim, xdim = ds["lsm"].dims[-2:]
    if ydim == "lat":
        ax.xaxis.set_major_formatter(FuncFormatter(_lon_label))
        ax.yaxis.set_major_formatter(FuncFormatter(_lat_label))
        ax.set_xlabel("longitude")
        ax.set_ylabel("latitude")
        mean_lat = float(np.mean(ds["lat"].values))
        ax.set_aspect(1.0 / max(math.cos(math.radians(mean_lat)), 0.1))
    else:
        ax.set_xlabel("grid column i")
        ax.set_ylabel("grid row j")
        ax.xaxis.set_major_locator(MaxNLocator(integer=True))
        ax.yaxis.set_major_locator(MaxNLocator(integer=True))
        ax.set_aspect("equal")
    return ds[xdim].values, ds[ydim].values


def _mark(ax, x, y, where, colour):
    """Paints the cells where `where` holds in one flat colour."""
    layer = np.where(where, 1.0, np.nan)
    ax.pcolormesh(x, y, layer, cmap=ListedColormap([colour]), vmin=0, vmax=1, shading="nearest")
    if where.sum() <= 400:
        jj, ii = np.nonzero(where)
        ax.plot(x[ii], y[jj], "x", color="k", markersize=6, markeredgewidth=1.2)


def plot_map(ds, var, level=None, output=None):
    """Draws field `var` (any of its names, at `level` hPa for a 3D field) as
    a PNG map of MAP_SIZE pixels, written under `output` (by default named
    after the work file, the field and the level); returns the path written."""
    fig, name = map_figure(ds, var, level)
    return _save(fig, output or name)


def map_figure(ds, var, level=None):
    """The figure of plot_map and its default file name."""
    var = resolve(var)
    ds, valid_time = _one_time(ds)
    da = ds[var]
    name = os.path.basename(ds.attrs.get("work_file", "work file"))
    if var in FIELDS:
        if level is None:
            raise ValueError(f"{var} is a 3D field: give a level in hPa")
        k = _level_index(ds, level)
        da = da.isel(level=k)
        where = f" at {float(ds['level'][k]):g} hPa"
        record = int(da.attrs["first_record"]) + k
        tag = f"{level:g}hPa"
    else:
        if level is not None:
            raise ValueError(f"{var} is a surface field: it has no level")
        where = ""
        record = int(da.attrs["first_record"])
        tag = None
    output = f"{name}.{var}" + (f".{tag}" if tag else "") + ".png"

    values = np.asarray(da.values, dtype=np.float64)
    lsm = np.asarray(ds["lsm"].values, dtype=np.float64)
    # Soil values over the sea are the converter's fill, not data.
    sea = (lsm == 0.0) if var in SOIL else np.zeros(values.shape, dtype=bool)
    missing = np.isnan(values) & ~sea
    empty = (values == 0.0) & ~sea if var in SOIL else np.zeros_like(missing)
    shown = np.where(missing | empty | sea, np.nan, values)
    valid = shown[np.isfinite(shown)]
    unit = _unit_shown(var, da.attrs.get("units", ""))
    label = _with_unit(da.attrs["long_name"], unit)

    fig = _figure(MAP_SIZE)
    ax = fig.add_subplot()
    x, y = _geo_axes(ax, ds)
    if var == "lsm":
        cmap = ListedColormap(["#6baed6", "#a1d99b"])
        mesh = ax.pcolormesh(x, y, shown, cmap=cmap, norm=BoundaryNorm([-0.5, 0.5, 1.5], 2), shading="nearest")
        bar = fig.colorbar(mesh, ax=ax, ticks=[0, 1], shrink=0.85)
        bar.ax.set_yticklabels(["sea (0)", "land (1)"])
        bar.set_label(da.attrs["long_name"])
    else:
        cmap_name, centred = STYLE.get(var, ("RdYlBu_r" if var.startswith("soilt") else "BrBG", False))
        if valid.size:
            lo, hi = float(valid.min()), float(valid.max())
        else:
            lo, hi = 0.0, 1.0
        if centred:
            hi = max(abs(lo), abs(hi)) or 1.0
            lo = -hi
        elif lo == hi:
            lo, hi = lo - 0.5, hi + 0.5
        mesh = ax.pcolormesh(x, y, shown, cmap=cmap_name, vmin=lo, vmax=hi, shading="nearest")
        bar = fig.colorbar(mesh, ax=ax, shrink=0.85)
        bar.set_label(label)
        if var in CONTOURED and min(shown.shape) >= 3 and valid.size and valid.min() < valid.max():
            lines = ax.contour(x, y, shown, levels=8, colors="k", linewidths=0.6, alpha=0.7)
            ax.clabel(lines, fontsize=8, fmt="%g")

    handles = []
    if sea.any():
        ax.pcolormesh(x, y, np.where(sea, 1.0, np.nan), cmap=ListedColormap([SEA_COLOUR]), vmin=0, vmax=1,
                      shading="nearest")
        handles.append(Patch(color=SEA_COLOUR, label="sea (land-sea mask 0), not shown"))
    if var != "lsm" and min(lsm.shape) >= 2 and np.nanmin(lsm) < 0.5 < np.nanmax(lsm):
        ax.contour(x, y, lsm, levels=[0.5], colors="#333333", linewidths=1.2)
        handles.append(Line2D([], [], color="#333333", linewidth=1.2, label="coast (land-sea mask 0.5)"))
    if missing.any():
        _mark(ax, x, y, missing, MISSING_COLOUR)
        handles.append(Patch(color=MISSING_COLOUR, label=f"missing (-99999.0 or NaN): {_points(missing.sum())}"))
    if empty.any():
        _mark(ax, x, y, empty, EMPTY_SOIL_COLOUR)
        handles.append(Patch(color=EMPTY_SOIL_COLOUR, label=f"0.0, empty soil cell: {_points(empty.sum())}"))
    if handles:
        ax.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=len(handles),
                  frameon=False, fontsize=9)

    stats = "no value" if not valid.size else (
        f"min {valid.min():.6g}, max {valid.max():.6g}, mean {valid.mean():.6g}" + (f" {unit}" if unit else ""))
    if sea.any():
        stats = f"over land: {stats}"
    ax.grid(True, color="k", alpha=0.2, linestyle=":")  # after the meshes, which would remove it
    fig.suptitle(f"{label}{where}, {valid_time}", fontsize=15, fontweight="bold")
    ax.set_title(f"{name}, record {record}:  {stats}", fontsize=10)
    return fig, output


def _pressure_axis(ax, levels, bottom):
    ax.set_yscale("log")
    ax.set_ylim(bottom, float(np.min(levels)) * 0.93)
    ticks = sorted(set(float(v) for v in levels)) if len(levels) <= 20 else [
        v for v in (1000, 925, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10)
        if np.min(levels) <= v <= np.max(levels)]
    ax.set_yticks(ticks)
    ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _p: f"{v:g}"))
    ax.yaxis.set_minor_formatter(NullFormatter())
    ax.grid(True, color="k", alpha=0.15, linestyle=":")


def plot_profile(ds, i, j, output=None):
    """Draws the vertical profiles of the five 3D fields at grid point (i, j),
    from 1, as a PNG of PROFILE_SIZE pixels; returns the path written."""
    ds, valid_time = _one_time(ds)
    ydim, xdim = ds["lsm"].dims
    nx, ny = ds.sizes[xdim], ds.sizes[ydim]
    if not (1 <= i <= nx and 1 <= j <= ny):
        raise ValueError(f"grid point ({i}, {j}) is outside the {nx} x {ny} grid")
    if ds.sizes["level"] == 0:
        raise ValueError("the work file has no level")
    name = os.path.basename(ds.attrs.get("work_file", "work file"))
    if output is None:
        output = f"{name}.profile.{i}.{j}.png"
    col = ds.isel({xdim: i - 1, ydim: j - 1})
    p = ds["level"].values
    psfc = float(col["psfc"])
    bottom = max(float(np.max(p)), psfc if np.isfinite(psfc) else 0.0) * 1.03

    panels: list[tuple[str, list[tuple[str, str | None, str, float]]]] = [
        ("Wind (m/s)", [("uw", "u, zonal", "#1f77b4", 1.0), ("vw", "v, meridional", "#ff7f0e", 1.0)]),
        ("Temperature (K)", [("tp", None, "#d62728", 1.0)]),
        ("Specific humidity (g/kg)", [("qnew2", None, "#2ca02c", 1000.0)]),
        ("Geopotential height (m)", [("ht", None, "#9467bd", 1.0)]),
    ]
    fig = _figure(PROFILE_SIZE)
    axes = fig.subplots(1, len(panels), sharey=True)
    for ax, (title, lines) in zip(axes, panels):
        missing_any = False
        for var, label, colour, scale in lines:
            v = np.asarray(col[var].values, dtype=np.float64) * scale
            ax.plot(v, p, "-o", color=colour, markersize=4, label=label)
            gone = np.isnan(v)
            if gone.any():
                missing_any = True
                ax.plot(np.zeros(gone.sum()), p[gone], "x", color=colour, markersize=9, markeredgewidth=2,
                        transform=ax.get_yaxis_transform(), clip_on=False)
        if title.startswith("Wind"):
            ax.axvline(0.0, color="k", linewidth=0.8, alpha=0.5)
        if np.isfinite(psfc):
            ax.axhspan(psfc, bottom, color="#a6761d", alpha=0.15, linewidth=0)
            ax.axhline(psfc, color="#a6761d", linestyle="--", linewidth=1.2)
        _pressure_axis(ax, p, bottom)
        ax.set_xlabel(title)
        handles, _ = ax.get_legend_handles_labels()
        if missing_any:
            handles.append(Line2D([], [], marker="x", linestyle="", color="k", markersize=8,
                                  label="missing (at the left edge)"))
        if np.isfinite(psfc) and ax is axes[0]:
            handles.append(Patch(color="#a6761d", alpha=0.3, label=f"below the surface ({psfc:.1f} hPa)"))
        if handles:
            ax.legend(handles=handles, fontsize=8, loc="best")
    axes[0].set_ylabel("pressure (hPa)")

    if xdim == "lon":
        where = f"{_place(float(col['lat']), float(col['lon']))} (grid point i = {i}, j = {j})"
    else:
        where = f"grid point i = {i}, j = {j}"
    lsm, topo = float(col["lsm"]), float(col["topo"])
    surface = "land" if lsm == 1.0 else "sea" if lsm == 0.0 else f"land-sea mask {lsm:g}"
    fig.suptitle(f"Vertical profiles at {where}, {valid_time}", fontsize=14, fontweight="bold")
    fig.supxlabel(f"{name}. Surface: {surface}, topography {topo:.0f} m, surface pressure {psfc:.1f} hPa, "
                  f"mean sea-level pressure {float(col['mslp']):.1f} hPa", fontsize=10)
    return _save(fig, output)
