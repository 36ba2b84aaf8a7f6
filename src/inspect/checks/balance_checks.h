// The balance of wind and height: away from the equator and above the
// ground's friction, the wind of a level is close to the geostrophic wind that
// the level's height gradient and the Coriolis parameter make. Winds scaled,
// swapped or turned, or heights tilted, stand out of it where the checks of a
// point and of the level medians see nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/grid_description.h"
#include "inspect/checks/content_report.h"
#include "inspect/checks/level.h"

namespace i2m::inspect {

// What the check needs of the grid, row by row (j from 1 at j - 1).
struct BalanceGrid {
  std::vector<double> coriolis;  // f, 1/s; 0 for a row the check leaves out
  std::vector<double> dx;        // the step between the row's columns, m
  double dy = 0;                 // the step between rows, m
  // Why the grid allows no check at all; empty when it does.
  std::string skipped;
};

// The rows of `g` at least kMinBalanceLatitude from the equator with a row on
// either side; `skipped` says why when they hold fewer than kMinBalancePoints
// points with neighbours on all four sides, when `g` is no latitude/longitude
// grid or when a step is 0.
BalanceGrid balance_grid(const GridInfo& g);

// Level k, read into `l`, against its geostrophic wind; `psfc` is the surface
// pressure record (hPa). Adds the two results when enough points qualify.
void check_balance(const GridInfo& g, const BalanceGrid& b, int32_t k, const Level& l,
                   std::span<const float> psfc, ContentReport& report);

}  // namespace i2m::inspect
