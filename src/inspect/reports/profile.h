// The column of the work file at one grid point: the five 3D fields level by
// level, then the surface slots.
#pragma once

#include <optional>
#include <ostream>
#include <utility>

#include "format/grid_description.h"
#include "inspect/input/grid_point.h"
#include "inspect/input/work_records.h"

namespace i2m::inspect {

// `asked` is the latitude and longitude that `p` is nearest to, if any.
void print_profile(const GridInfo& g, const WorkRecords& w, GridPoint p,
                   std::optional<std::pair<double, double>> asked, std::ostream& out);

}  // namespace i2m::inspect
