// The checks of each level's median against its neighbours': a level taken
// from another level, or scaled, stands out of the profile that the levels
// around it make.
#pragma once

#include "format/grid_description.h"
#include "inspect/checks/content_report.h"
#include "inspect/checks/layer_checks.h"

namespace i2m::inspect {

// Temperature lapse between adjacent levels, the height step above each level
// against the step beneath, each level's wind speed against its neighbours'.
// Adds the results to `report`.
void check_level_medians(const GridInfo& g, const LevelMedians& m, ContentReport& report);

}  // namespace i2m::inspect
