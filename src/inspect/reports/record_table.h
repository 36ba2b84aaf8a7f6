// One line per record of the work file: what it holds and its statistics.
#pragma once

#include <ostream>
#include <vector>

#include "format/grid_description.h"
#include "inspect/checks/record_stats.h"

namespace i2m::inspect {

// `stats` holds record r at r - 1.
void print_record_table(const GridInfo& g, const std::vector<RecordStats>& stats, std::ostream& out);

}  // namespace i2m::inspect
