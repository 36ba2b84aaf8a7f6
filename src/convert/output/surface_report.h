// The closing report: every surface field at two sample points.
#pragma once

#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Writes the 25 report lines.
void report_surface_values(const RunConfig& cfg, const WorkArrays& wa, std::ostream& out);

}  // namespace i2m
