// The grid description file beside the work file: levels, the GRIB edition 1
// grid description section (kgds) and the names and order of the fields.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/run_config.h"
#include "common/workarrays.h"

namespace i2m {

// Writes <work_name>.gdsinfo and its four console lines.
void write_grid_description(const std::string& work_name, std::string_view inpath,
                            const RunConfig& cfg, const WorkArrays& wa, std::ostream& out);

}  // namespace i2m
