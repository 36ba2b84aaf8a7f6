// The lines that open every report: which files, which grid, which levels.
#pragma once

#include <ostream>
#include <string>

#include "format/grid_description.h"

namespace i2m::inspect {

void print_summary(const GridInfo& g, const std::string& work_path, const std::string& gds_path,
                   std::ostream& out);

}  // namespace i2m::inspect
