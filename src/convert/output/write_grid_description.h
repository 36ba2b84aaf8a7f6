// The grid description file beside the work file: levels, the GRIB edition 1
// grid description section (kgds) and the names and order of the fields.
#pragma once

#include <ostream>
#include <string_view>

#include "convert/output/work_file.h"
#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Writes <work-file name>.gdsinfo under a temporary name, finished and left
// in `wf` for close_work_file to put in place, and its four console lines.
void write_grid_description(WorkFile& wf, std::string_view input_name, const RunConfig& cfg,
                            const WorkArrays& wa, std::ostream& out);

}  // namespace i2m
