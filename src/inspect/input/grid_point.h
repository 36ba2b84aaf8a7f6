// Grid points of a latitude/longitude grid as kgds describes it: point (1, 1)
// at kgds(4)/kgds(5), steps kgds(10) northward between rows and kgds(9)
// eastward along a row, all in millidegrees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/grid_description.h"

namespace i2m::inspect {

struct GridPoint {
  int32_t i = 1;
  int32_t j = 1;
};

// The grid point of offset `index` in a record.
inline GridPoint point_of(const GridInfo& g, int64_t index) {
  return {static_cast<int32_t>(index % g.nx()) + 1, static_cast<int32_t>(index / g.nx()) + 1};
}

// kgds(1) = 0: the only grid type whose points have these coordinates.
inline bool is_latlon(const GridInfo& g) { return g.kgds[1] == 0; }

// Degrees north of row j and east of column i, from point (1, 1) and the steps.
double latitude(const GridInfo& g, int32_t j);
double longitude(const GridInfo& g, int32_t i);

// The grid point nearest to (lat, lon) in degrees; none when the place lies
// more than half a step outside the grid. Longitudes are taken modulo 360.
std::optional<GridPoint> nearest_point(const GridInfo& g, double lat, double lon);

struct CornerMismatch {
  std::string text;  // one sentence
  int64_t off = 0;   // millidegrees between the two places of the last point
  int64_t step = 0;  // the grid step in that direction, millidegrees
};

// Where the last point, kgds(7)/kgds(8), disagrees with the first point and
// the steps.
std::vector<CornerMismatch> corner_mismatches(const GridInfo& g);

}  // namespace i2m::inspect
