// Completion of the soil fields of the surface stack.
#pragma once

#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Caps soil moisture, replaces flagged deep layers and fills empty cells
// along their rows, in slots 5 to 12.
void complete_surface_fields(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

}  // namespace i2m
