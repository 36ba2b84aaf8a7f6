// The closing report: every surface field at two sample points.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// The two sample points of an nx × ny grid (nx, ny ≥ 1), as offsets into a
// field in work-array layout: (nx/2, ny/2) and (3nx/4, 3ny/4), an index of 0
// taken as 1.
std::array<std::size_t, 2> report_points(const RunConfig& cfg);

// Writes the 25 report lines from the samples the writing of the work file
// took.
void report_surface_values(const RunConfig& cfg, const WorkArrays& wa, std::ostream& out);

}  // namespace i2m
