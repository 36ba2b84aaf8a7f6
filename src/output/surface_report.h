// The closing report: every surface field at two sample points.
#pragma once

#include <ostream>

#include "common/run_config.h"
#include "common/workarrays.h"

namespace i2m {

// Writes the 25 report lines.
void report_surface_values(const RunConfig& cfg, const WorkArrays& wa, std::ostream& out);

}  // namespace i2m
