// Regular latitude-longitude grids and the regional window cut out of them.
// Positions are held in microdegrees, so that grid points given in the
// millidegrees of GRIB 1 or the microdegrees of GRIB 2 compare exactly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace i2m::grib {

inline constexpr int64_t kMicro = 1000000;
inline constexpr int64_t kFullCircle = 360 * kMicro;

// A source grid as its GRIB message describes it. Values are stored row after
// row (row 0 first), each row holding ni values in scanning order.
struct LatLonGrid {
  int64_t ni = 0, nj = 0;
  int64_t lat_first = 0, lat_last = 0;  // rows 0 and nj - 1
  int64_t lon_first = 0, lon_last = 0;  // columns 0 and ni - 1
  bool i_negative = false;              // columns run westward

  bool operator==(const LatLonGrid&) const = default;
};

// South, north, west and east edges in degrees. East below west means that
// the window crosses the meridian opposite to 0, as does east above 180.
struct Window {
  double south = 0, north = 0, west = 0, east = 0;
};

// The grid points of a window: which source rows (north to south) and source
// columns (west to east) it takes, and its corner points and increments.
struct Cut {
  std::vector<int64_t> rows, cols;
  int64_t lat_south = 0, lat_north = 0;  // microdegrees
  int64_t lon_west = 0, lon_east = 0;    // microdegrees, west as the window gives it
  int64_t dlat = 0, dlon = 0;            // microdegrees, positive
  std::size_t nx() const { return cols.size(); }
  std::size_t ny() const { return rows.size(); }
};

// Chooses every grid point inside the window, edges included; without a
// window, the whole grid. Throws InputError when the grid is not regular,
// the window reaches outside it or holds no grid point.
Cut cut_window(const LatLonGrid& g, const std::optional<Window>& w);

// Copies `count` of the window's points, from point `first` on, out of a
// source field of ni·nj values into `out`, rows north to south, each west to
// east, converting each value.
template <class Convert>
void apply_cut(const Cut& c, int64_t ni, const double* src, float* out, Convert conv, std::size_t first,
               std::size_t count) {
  const std::size_t nx = c.nx();
  for (std::size_t i = first, end = first + count; i < end;) {
    const double* row = src + c.rows[i / nx] * ni;
    std::size_t col = i % nx, n = std::min(nx - col, end - i);
    for (std::size_t k = 0; k < n; ++k) *out++ = conv(row[c.cols[col + k]]);
    i += n;
  }
}

// The whole window.
template <class Convert>
void apply_cut(const Cut& c, int64_t ni, const double* src, float* out, Convert conv) {
  apply_cut(c, ni, src, out, conv, 0, c.nx() * c.ny());
}

}  // namespace i2m::grib
