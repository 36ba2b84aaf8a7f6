// The result of one content or consistency check of a work file and its grid
// description file, and the one line that reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/input/grid_point.h"

namespace i2m::inspect {

// In the order of seriousness: a fault of the grid or the levels spoils every
// record, a NaN spoils the model run, an empty level leaves the model nothing;
// the checks point by point come before those of a whole layer or level.
enum class Check {
  kGrid,
  kLevels,
  kNan,
  kMissing,
  kRange,
  kHeightOrder,
  kThickness,
  kSaturation,
  kThicknessMedian,
  kLapse,
  kHeightStep,
  kWindSpeed,
  kGeostrophicSpeed,
  kGeostrophicAngle,
};

std::string_view check_name(Check c);

struct CheckResult {
  Check check = Check::kRange;
  bool passed = true;
  int64_t record = 0;  // from 1; the upper record of a layer; 0 for none
  std::string field;   // the label's name, or what is looked at
  std::string level;   // "850 hPa", "850 to 800 hPa", "slot 3", or empty
  int64_t points = 0;  // that fail (for kMissing: that are missing)
  int64_t of = 0;      // that were looked at
  std::string counted = "points";
  // The worst value looked at (NaN for a NaN); the checks of a point leave it
  // out when no point fails, those of a layer or level give it always.
  std::optional<double> worst;
  std::optional<GridPoint> at;  // where the worst is, for a grid point
  std::string where;            // where the worst is, otherwise
  std::string unit;             // of `worst`
  std::string limit;
  std::string detail;  // replaces the counts for the grid check and the checks of a whole level
};

// One line, without a newline: "range: record 101, Temperature, 1000 hPa:
// 493 of 493 points, worst 15.3 K at (3, 7); limit 150 to 350 K".
std::string describe(const CheckResult& r);

// Failures first, the most serious first, then by record.
void sort_by_seriousness(std::vector<CheckResult>& results);

}  // namespace i2m::inspect
