// What the content checks find: the statistics of every record, the result
// of every check made and the warnings. Each group of checks adds to it.
#pragma once

#include <string>
#include <vector>

#include "inspect/checks/check_result.h"
#include "inspect/checks/record_stats.h"

namespace i2m::inspect {

struct ContentReport {
  std::vector<RecordStats> stats;    // record r at r - 1
  std::vector<CheckResult> results;  // every check made, most serious failure first
  // Each names its file: points missing where the converter does not leave
  // them so, a last grid point a little off.
  std::vector<std::string> warnings;
};

}  // namespace i2m::inspect
