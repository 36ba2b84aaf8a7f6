#include "inspect/input/grid_point.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace i2m::inspect {

namespace {

constexpr double kFullCircle = 360000.0;  // millidegrees

int64_t step(int32_t increment) { return std::llabs(int64_t{increment}); }

int64_t lat_of(const GridInfo& g, int32_t j) { return int64_t{g.kgds[4]} + (j - 1) * step(g.kgds[10]); }
int64_t lon_of(const GridInfo& g, int32_t i) { return int64_t{g.kgds[5]} + (i - 1) * step(g.kgds[9]); }

// The index from 1 of the point nearest to `offset` millidegrees past point
// 1, with `n` points `d` apart.
std::optional<int32_t> nearest_index(double offset, int64_t d, int32_t n) {
  if (d == 0) return offset == 0.0 ? std::optional<int32_t>(1) : std::nullopt;
  const double f = offset / static_cast<double>(d);
  if (!(f >= -0.5 && f < n - 0.5)) return std::nullopt;
  return static_cast<int32_t>(std::floor(f + 0.5)) + 1;
}

}  // namespace

double latitude(const GridInfo& g, int32_t j) { return static_cast<double>(lat_of(g, j)) / 1000.0; }
double longitude(const GridInfo& g, int32_t i) { return static_cast<double>(lon_of(g, i)) / 1000.0; }

std::optional<GridPoint> nearest_point(const GridInfo& g, double lat, double lon) {
  auto j = nearest_index(lat * 1000.0 - g.kgds[4], step(g.kgds[10]), g.ny());
  // Measured eastward from point 1, starting half a step west of it.
  const double half = static_cast<double>(step(g.kgds[9])) / 2.0;
  double east = std::fmod(lon * 1000.0 - g.kgds[5] + half, kFullCircle);
  if (east < 0) east += kFullCircle;
  auto i = nearest_index(east - half, step(g.kgds[9]), g.nx());
  if (!i || !j) return std::nullopt;
  return GridPoint{*i, *j};
}

std::vector<CornerMismatch> corner_mismatches(const GridInfo& g) {
  std::vector<CornerMismatch> r;
  const int64_t lat2 = lat_of(g, g.ny());
  if (lat2 != g.kgds[7]) {
    r.push_back({"kgds(7) = " + std::to_string(g.kgds[7]) +
                     " is not kgds(4) + (ny - 1) * kgds(10) = " + std::to_string(lat2),
                 std::llabs(lat2 - g.kgds[7]), step(g.kgds[10])});
  }
  const int64_t lon2 = lon_of(g, g.nx());
  const auto circle = static_cast<int64_t>(kFullCircle);
  int64_t off = ((lon2 - g.kgds[8]) % circle + circle) % circle;
  if (off != 0) {
    r.push_back({"kgds(8) = " + std::to_string(g.kgds[8]) + " is not kgds(5) + (nx - 1) * kgds(9) = " +
                     std::to_string(lon2) + " (modulo 360 degrees)",
                 std::min(off, circle - off), step(g.kgds[9])});
  }
  return r;
}

}  // namespace i2m::inspect
