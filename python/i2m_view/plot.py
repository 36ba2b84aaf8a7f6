"""Pictures of a work file: a map of one field, vertical profiles at a point.

Both draw on a figure of fixed pixel size and write a PNG.
"""

import math
import os
import warnings
from dataclasses import dataclass

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import BoundaryNorm, ListedColormap  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
from matplotlib.ticker import FuncFormatter, MaxNLocator, NullFormatter  # noqa: E402

from i2m_common.files import shown_name, staged  # noqa: E402

from . import coasts, soil  # noqa: E402
from .fields import FIELDS, SOIL  # noqa: E402
from .names import resolve  # noqa: E402
from .overlays import draw_contours, draw_wind  # noqa: E402
from .reader import as_datetime  # noqa: E402
from .scales import CELSIUS_OFFSET, default_scale, shown_values, unit_shown  # noqa: E402
from .soil import DEFAULT_TABLE  # noqa: E402

DPI = 100
MAP_SIZE = (1000, 750)
# In figure fractions: the map, its colour bar at the right.
MAP_AXES = (0.075, 0.135, 0.8, 0.77)
BAR_AXES = (0.9, 0.18, 0.018, 0.68)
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


def plot_map(ds, var, level=None, output=None, **options):
    """Draws field `var` (any of its names, at `level` hPa for a 3D field) as
    a PNG map of MAP_SIZE pixels, written under `output` (by default named
    after the work file, the field and the level); returns the path written.
    The options are map_figure's."""
    fig, name = map_figure(ds, var, level, **options)
    return _save(fig, output or name)


def _level_of(ds, var, level, what):
    """The level index of 3D field `var` at `level` hPa, or None for a surface
    field; ValueError when the level and the field do not go together."""
    if var in FIELDS:
        if level is None:
            raise ValueError(f"{var} is a 3D field: give a level in hPa{what}")
        return _level_index(ds, level)
    if level is not None:
        raise ValueError(f"{var} is a surface field: it has no level")
    return None


def _at(ds, var, k):
    da = ds[var]
    return da if k is None else da.isel(level=k)


def _range(var, level, valid, scale, kelvin):
    """(lo, hi) of the colours: `scale` as given, the field's fixed scale, or
    the values' own range when asked ("own") or when the field has none."""
    if isinstance(scale, tuple):
        return scale
    fixed = default_scale(var, level, kelvin)
    if fixed is not None and scale != "own":
        return fixed.lo, fixed.hi
    lo, hi = (float(valid.min()), float(valid.max())) if valid.size else (0.0, 1.0)
    if STYLE.get(var, (None, False))[1]:
        hi = max(abs(lo), abs(hi)) or 1.0
        lo = -hi
    elif lo == hi:
        lo, hi = lo - 0.5, hi + 0.5
    return lo, hi


def _draw_coast(ax, ds, x, y, lsm, coast, handles):
    """The coast the call asks for: GSHHG's coasts and borders ("map"), the
    land-sea mask's 0.5 line ("model"), both or none. Without the GSHHG
    files, or on a grid of indices, the mask's line stands in."""
    model = coast in ("model", "both")
    if coast in ("map", "both"):
        if "lon" not in ds.dims:
            model = True
        else:
            try:
                res = coasts.draw(ax, float(x.min()), float(x.max()), float(y.min()), float(y.max()))
            except coasts.NoCoastData as e:
                warnings.warn(f"{e}; the coast drawn is the land-sea mask's", stacklevel=2)
                model = True
            else:
                handles.append(Line2D([], [], color=coasts.COLOUR, linewidth=0.8,
                                      label=f"coast, border (GSHHG, {coasts.NAMES[res]})"))
    if model and min(lsm.shape) >= 2 and np.nanmin(lsm) < 0.5 < np.nanmax(lsm):
        ax.contour(x, y, lsm, levels=[0.5], colors="#7a3b00", linewidths=1.2, zorder=4)
        handles.append(Line2D([], [], color="#7a3b00", linewidth=1.2, label="coast (land-sea mask 0.5)"))


def check_chart(ds, chart):
    """ValueError unless the dataset holds what the Chart draws."""
    if "time" in ds.dims:
        ds = ds.isel(time=0)
    _level_of(ds, chart.var, chart.level, "")
    if chart.contours is not None:
        _level_of(ds, resolve(chart.contours[0]), chart.contours[1], " (--contours FIELD:LEVEL)")
    if chart.wind not in (None, "bottom"):
        _level_index(ds, chart.wind)


def map_figure(ds, var, level=None, *, contours=None, wind=None, vectors=False, kelvin=False, scale=None,
               coast="map", table=DEFAULT_TABLE):
    """The figure of plot_map and its default file name. `contours`, a
    (field, level) pair, draws that field as labelled lines at its interval
    instead of the shaded field's own lines; `wind`, a level in hPa or
    "bottom", draws the wind there as barbs in knots, or as vectors when
    `vectors`. Temperatures are in degrees Celsius unless `kelvin`. `scale`
    is None for the field's fixed scale, (lo, hi) in the unit shown, or
    "own" for the range of the values. `coast` is "map", "model", "both" or
    "none" (see _draw_coast); `table` the mapping table that names the
    soil's depths."""
    var = resolve(var)
    ds, valid_time = _one_time(ds)
    k = _level_of(ds, var, level, "")
    da = _at(ds, var, k)
    base = os.path.basename(ds.attrs.get("work_file", "work file"))
    name = shown_name(base)
    record = int(da.attrs["first_record"]) + (k or 0)
    if k is None:
        where, tag, level_hpa = "", "", None
    else:
        level_hpa = float(ds["level"][k])
        where, tag = f" at {level_hpa:g} hPa", f".{level:g}hPa"
    output = f"{base}.{var}{tag}.png"

    raw = np.asarray(da.values, dtype=np.float64)
    values = shown_values(var, raw, kelvin)
    lsm = np.asarray(ds["lsm"].values, dtype=np.float64)
    # Soil values over the sea are the converter's fill, not data.
    sea = (lsm == 0.0) if var in SOIL else np.zeros(values.shape, dtype=bool)
    missing = np.isnan(values) & ~sea
    empty = (raw == 0.0) & ~sea if var in SOIL else np.zeros_like(missing)
    shown = np.where(missing | empty | sea, np.nan, values)
    valid = shown[np.isfinite(shown)]
    unit = unit_shown(var, _unit_shown(var, da.attrs.get("units", "")), kelvin)
    long_name = da.attrs["long_name"]
    notes = []
    if var in SOIL:
        depth = soil.layer_depths(table).get(var)
        if depth is not None:
            long_name += f", {soil.describe(depth)}"
            notes.append(f"depths from {os.path.basename(soil.table_path(table))}")
    label = _with_unit(long_name, unit)

    # One fixed layout for every map, whatever its values: the charts of a
    # batch's times lie on top of each other.
    fig = plt.figure(figsize=(MAP_SIZE[0] / DPI, MAP_SIZE[1] / DPI), dpi=DPI)
    ax = fig.add_axes(MAP_AXES)
    cax = fig.add_axes(BAR_AXES)
    x, y = _geo_axes(ax, ds)
    if var == "lsm":
        cmap = ListedColormap(["#6baed6", "#a1d99b"])
        mesh = ax.pcolormesh(x, y, shown, cmap=cmap, norm=BoundaryNorm([-0.5, 0.5, 1.5], 2), shading="nearest")
        bar = fig.colorbar(mesh, cax=cax, ticks=[0, 1])
        bar.ax.set_yticklabels(["sea (0)", "land (1)"])
        bar.set_label(da.attrs["long_name"])
    else:
        cmap_name, _ = STYLE.get(var, ("RdYlBu_r" if var.startswith("soilt") else "BrBG", False))
        lo, hi = _range(var, level_hpa, valid, scale, kelvin)
        mesh = ax.pcolormesh(x, y, shown, cmap=cmap_name, vmin=lo, vmax=hi, shading="nearest")
        # Arrows whatever the values, so that the bars of every time look
        # alike and the layout does not move with the values.
        bar = fig.colorbar(mesh, cax=cax, extend="both")
        bar.set_label(label)
        if contours is None and var in CONTOURED and min(shown.shape) >= 3:
            draw_contours(ax, x, y, var, level_hpa, shown, kelvin)

    overlays = []
    if contours is not None:
        cvar = resolve(contours[0])
        ck = _level_of(ds, cvar, contours[1], " (--contours FIELD:LEVEL)")
        cda = _at(ds, cvar, ck)
        cunit = unit_shown(cvar, _unit_shown(cvar, cda.attrs.get("units", "")), kelvin)
        step = draw_contours(ax, x, y, cvar, None if ck is None else float(ds["level"][ck]),
                             shown_values(cvar, np.asarray(cda.values, dtype=np.float64), kelvin), kelvin)
        at = "" if ck is None else f" at {float(ds['level'][ck]):g} hPa"
        every = f" every {step:g} {cunit}" if step else ""
        overlays.append(Line2D([], [], color="k", linewidth=1.0,
                               label=f"{cda.attrs['long_name'].lower()}{at}{every}"))
    if wind is not None:
        wk = 0 if wind == "bottom" else _level_index(ds, wind)
        u = np.asarray(ds["uw"].isel(level=wk).values, dtype=np.float64)
        v = np.asarray(ds["vw"].isel(level=wk).values, dtype=np.float64)
        wunit = draw_wind(ax, x, y, u, v, vectors, lat=y if "lat" in ds.dims else None)
        overlays.append(Line2D([], [], color="k", marker=r"$\rightarrow$" if vectors else r"$\urcorner$",
                               linestyle="", markersize=10,
                               label=f"wind at {float(ds['level'][wk]):g} hPa ({wunit})"))

    handles = overlays
    if sea.any():
        ax.pcolormesh(x, y, np.where(sea, 1.0, np.nan), cmap=ListedColormap([SEA_COLOUR]), vmin=0, vmax=1,
                      shading="nearest")
        handles.append(Patch(color=SEA_COLOUR, label="sea (land-sea mask 0), not shown"))
    if var != "lsm" or coast in ("map", "both"):
        _draw_coast(ax, ds, x, y, lsm, coast if var != "lsm" else "map", handles)
    if missing.any():
        _mark(ax, x, y, missing, MISSING_COLOUR)
        handles.append(Patch(color=MISSING_COLOUR, label=f"missing (-99999.0 or NaN): {_points(missing.sum())}"))
    if empty.any():
        _mark(ax, x, y, empty, EMPTY_SOIL_COLOUR)
        handles.append(Patch(color=EMPTY_SOIL_COLOUR, label=f"0.0, empty soil cell: {_points(empty.sum())}"))
    if handles:
        ax.legend(handles=handles, loc="lower center", bbox_to_anchor=(0.5, 0.005), bbox_transform=fig.transFigure,
                  ncol=min(len(handles), 3),
                  frameon=False, fontsize=9)

    stats = "no value" if not valid.size else (
        f"min {valid.min():.6g}, max {valid.max():.6g}, mean {valid.mean():.6g}" + (f" {unit}" if unit else ""))
    if sea.any():
        stats = f"over land: {stats}"
    ax.grid(True, color="k", alpha=0.2, linestyle=":")  # after the meshes, which would remove it
    fig.suptitle(f"{label}{where}, {valid_time}", fontsize=15, fontweight="bold", y=0.985)
    ax.set_title(f"{name}, record {record}:  {stats}" + "".join(f"; {n}" for n in notes), fontsize=10)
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


def standard_height(p):
    """Geopotential metres of the ICAO standard atmosphere at p hPa: lapse
    rates of 6.5 K/km to 11 km, 0 to 20 km, -1 K/km to 32 km."""
    g, r = 9.80665, 287.053
    p = np.asarray(p, dtype=np.float64)
    troposphere = 288.15 / 0.0065 * (1.0 - (p / 1013.25) ** (0.0065 * r / g))
    tropopause = 11000.0 + r * 216.65 / g * np.log(226.321 / p)
    above = 20000.0 + 216.65 / 0.001 * ((p / 54.7489) ** (-0.001 * r / g) - 1.0)
    return np.where(p >= 226.321, troposphere, np.where(p >= 54.7489, tropopause, above))


@dataclass
class Column:
    """The grid point (i, j), from 1, of a dataset at its one time."""
    ds: object
    col: object
    valid_time: str
    base: str  # the work file's name, for file names
    name: str  # and for titles
    where: str


def column(ds, i, j):
    """The Column at (i, j); ValueError for a point outside the grid or a file without levels."""
    ds, valid_time = _one_time(ds)
    ydim, xdim = ds["lsm"].dims
    nx, ny = ds.sizes[xdim], ds.sizes[ydim]
    if not (1 <= i <= nx and 1 <= j <= ny):
        raise ValueError(f"grid point ({i}, {j}) is outside the {nx} x {ny} grid")
    if ds.sizes["level"] == 0:
        raise ValueError("the work file has no level")
    base = os.path.basename(ds.attrs.get("work_file", "work file"))
    col = ds.isel({xdim: i - 1, ydim: j - 1})
    if xdim == "lon":
        where = f"{_place(float(col['lat']), float(col['lon']))} (grid point i = {i}, j = {j})"
    else:
        where = f"grid point i = {i}, j = {j}"
    return Column(ds, col, valid_time, base, shown_name(base), where)


def plot_profile(ds, i, j, output=None):
    """Draws the vertical profiles of the five 3D fields at grid point (i, j),
    from 1, as a PNG of PROFILE_SIZE pixels; returns the path written."""
    c = column(ds, i, j)
    ds, col, valid_time, name = c.ds, c.col, c.valid_time, c.name
    if output is None:
        output = f"{c.base}.profile.{i}.{j}.png"
    p = ds["level"].values
    psfc = float(col["psfc"])
    bottom = max(float(np.max(p)), psfc if np.isfinite(psfc) else 0.0) * 1.03

    panels: list[tuple[str, list[tuple[str, str | None, str, float]]]] = [
        ("Wind (m/s)", [("uw", "u, zonal", "#1f77b4", 1.0), ("vw", "v, meridional", "#ff7f0e", 1.0)]),
        ("Temperature (°C)", [("tp", None, "#d62728", 1.0)]),
        ("Specific humidity (g/kg)", [("qnew2", None, "#2ca02c", 1000.0)]),
        # The height itself is all but a straight line against log-pressure.
        ("Height − ICAO standard (m)", [("ht", None, "#9467bd", 1.0)]),
    ]
    fig = _figure(PROFILE_SIZE)
    axes = fig.subplots(1, len(panels), sharey=True)
    for ax, (title, lines) in zip(axes, panels):
        missing_any = False
        for var, label, colour, scale in lines:
            v = np.asarray(col[var].values, dtype=np.float64) * scale
            if var == "ht":
                v = v - standard_height(p)
            elif var == "tp":
                v = v - CELSIUS_OFFSET
            ax.plot(v, p, "-o", color=colour, markersize=4, label=label)
            gone = np.isnan(v)
            if gone.any():
                missing_any = True
                ax.plot(np.zeros(gone.sum()), p[gone], "x", color=colour, markersize=9, markeredgewidth=2,
                        transform=ax.get_yaxis_transform(), clip_on=False)
        if title.startswith(("Wind", "Height")):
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

    where = c.where
    lsm, topo = float(col["lsm"]), float(col["topo"])
    surface = "land" if lsm == 1.0 else "sea" if lsm == 0.0 else f"land-sea mask {lsm:g}"
    fig.suptitle(f"Vertical profiles at {where}, {valid_time}", fontsize=14, fontweight="bold")
    fig.supxlabel(f"{name}. Surface: {surface}, topography {topo:.0f} m, surface pressure {psfc:.1f} hPa, "
                  f"mean sea-level pressure {float(col['mslp']):.1f} hPa", fontsize=10)
    return _save(fig, output)
