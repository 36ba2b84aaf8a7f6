// The command line of inspect_work_file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inspect/compare/tolerance.h"
#include "inspect/input/grid_point.h"

namespace i2m::inspect {

struct Options {
  bool help = false;
  bool version = false;
  bool check_only = false;
  bool json = false;
  std::optional<GridPoint> point;                   // --point I,J
  std::optional<std::pair<double, double>> latlon;  // --latlon LAT,LON, degrees
  std::string work_path;
  std::string gds_path;  // WORK_FILE.gdsinfo unless given
  // --compare A B: work_path and gds_path are A's, these B's.
  bool compare = false;
  std::string other_work_path, other_gds_path;
  Tolerances tolerances;
};

// `args` without the program name. Throws UsageError.
Options parse_options(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace i2m::inspect
