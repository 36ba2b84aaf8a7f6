"""Coastlines and national borders of GSHHG, as Debian's gmt-gshhg-low ships
them in /usr/share/gmt-gshhg, read offline with netCDF4.

The files cut the lines into bins of the globe (10 degrees at the crude and
low resolutions); a point is two unsigned 16-bit offsets from its bin's
south-west corner, in 1/65535 of the bin. A chart draws the resolution that
suits its span: crude (25 km) for the globe, low (5 km) for a continent,
intermediate (1 km) for a smaller window."""

import functools
import os

import numpy as np

GSHHG = "/usr/share/gmt-gshhg"
DEBIAN_PACKAGE = "gmt-gshhg-low"

# Lakes at least this large (km²) are drawn with the coast: the Caspian Sea,
# the Great Lakes, Ladoga, Victoria.
LAKE_AREA = 5000.0

LAND, LAKE = 1, 2

COLOUR = "#4d4d4d"

NAMES = {"c": "crude", "l": "low", "i": "intermediate"}


class NoCoastData(OSError):
    """The coastline files are not installed."""


def resolution(lon_span):
    """The GSHHG resolution letter for a chart `lon_span` degrees wide, some
    800 pixels: about one point per pixel."""
    if lon_span > 160.0:
        return "c"
    return "l" if lon_span > 24.0 else "i"


@functools.lru_cache(maxsize=None)
def _read(kind, res):
    """(bins: list of (first segment, count) by bin, the segments' point
    ranges, their kinds, the points as degrees from their bin's corner, the
    bin layout)."""
    path = os.path.join(GSHHG, f"binned_{kind}_{res}.nc")
    try:
        import netCDF4
    except ImportError:
        raise NoCoastData(f"{path} needs the Python module netCDF4 (Debian: python3-netcdf4)") from None
    try:
        nc = netCDF4.Dataset(path)
    except OSError:
        raise NoCoastData(f"{path}: not installed (Debian: {DEBIAN_PACKAGE})") from None
    with nc:
        def v(name):
            return np.asarray(nc.variables[name][:].data)

        size = float(v("Bin_size_in_minutes")[0]) / 60.0
        per_row = int(v("N_bins_in_360_longitude_range")[0])
        scale = size / 65535.0
        dlon = v("Relative_longitude_from_SW_corner_of_bin").astype(np.uint16) * scale
        dlat = v("Relative_latitude_from_SW_corner_of_bin").astype(np.uint16) * scale
        first_point = v("Id_of_first_point_in_a_segment")
        if kind == "border":
            count = v("N_points_for_a_segment").astype(np.int64)
            # National borders; 2 are internal, 3 maritime.
            wanted = v("Hierarchial_level_of_a_segment") == 1
        else:
            info = v("Embedded_npts_levels_exit_entry_for_a_segment").astype(np.int64)
            count, level = info >> 9, (info >> 6) & 7
            ice_front = v("Embedded_ANT_flag") == 1  # Antarctica's coast is its ice front
            area = np.abs(v("The_km_squared_area_of_polygons"))[v("Id_of_GSHHS_ID")]
            wanted = ((level == LAND) & ~ice_front) | ice_front | ((level == LAKE) & (area >= LAKE_AREA))
        bins = np.column_stack([v("Id_of_first_segment_in_a_bin"), v("N_segments_in_a_bin")])
    return bins, first_point, count, wanted, dlon, dlat, size, per_row


def lines(kind, res, west, east, south, north):
    """The lines of `kind` ("GSHHS" coasts or "border") at resolution `res`
    crossing the box, as (n, 2) arrays of longitude and latitude, the
    longitudes shifted by whole turns into the box's span."""
    bins, first_point, count, wanted, dlon, dlat, size, per_row = _read(kind, res)
    found = []
    for shift in (-360.0, 0.0, 360.0):
        if east < shift or west > shift + 360.0:
            continue
        for b, (first, n) in enumerate(bins):
            row, col = divmod(b, per_row)
            x0, y0 = shift + col * size, 90.0 - (row + 1) * size
            if x0 > east or x0 + size < west or y0 > north or y0 + size < south:
                continue
            for s in range(first, first + n):
                if wanted[s]:
                    p = slice(first_point[s], first_point[s] + count[s])
                    found.append(np.column_stack([x0 + dlon[p], y0 + dlat[p]]))
    return found


def draw(ax, west, east, south, north, colour=COLOUR):
    """Draws the coasts and national borders over the box on a plate carrée
    axes; NoCoastData when the files are missing."""
    from matplotlib.collections import LineCollection

    res = resolution(east - west)
    margin = 1.0
    box = (west - margin, east + margin, south - margin, north + margin)
    coast = lines("GSHHS", res, *box)
    borders = lines("border", res, *box)
    # Not part of the data limits: the chart keeps the grid's extent.
    ax.add_collection(LineCollection(coast, colors=colour, linewidths=0.8, zorder=4), autolim=False)
    ax.add_collection(LineCollection(borders, colors=colour, linewidths=0.5, linestyles=(0, (4, 2)), zorder=4),
                      autolim=False)
    return res
