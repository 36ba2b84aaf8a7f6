// The checks that read the 3D fields level by level, bottom up: heights
// increasing upward, each layer as thick as its temperatures make it, point by
// point and in its median, humidity not above saturation, and each level's
// wind against its heights (balance_checks.h).
#pragma once

#include <vector>

#include "format/grid_description.h"
#include "inspect/checks/balance_checks.h"
#include "inspect/checks/content_report.h"
#include "inspect/input/work_records.h"

namespace i2m::inspect {

// The medians over a level's points of the fields the median checks compare,
// level 1 first; NaN for a level with no value.
struct LevelMedians {
  std::vector<double> temperature;  // K
  std::vector<double> height;       // m
  std::vector<double> wind_speed;   // m/s, of the points with both components
};

// Adds the results to `report` and returns the medians of every level; checks
// the balance unless `balance` is skipped. Throws IoError if a record cannot
// be read.
LevelMedians check_layers(const GridInfo& g, const WorkRecords& w, const BalanceGrid& balance,
                          ContentReport& report);

}  // namespace i2m::inspect
