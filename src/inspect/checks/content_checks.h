// The checks of what a work file holds: the level pressures, every record
// against the bounds of its field, not-a-number and missing points, the
// vertical consistency of heights and temperatures layer by layer and
// humidity against saturation (layer_checks.h), and each level's medians
// against its neighbours' (median_checks.h).
#pragma once

#include <string>

#include "format/grid_description.h"
#include "inspect/checks/content_report.h"
#include "inspect/input/work_records.h"

namespace i2m::inspect {

// Every check of `g`, read from `gds_path`, and of the records of `w`. Reads
// every record; throws IoError if one cannot be read.
ContentReport check_content(const GridInfo& g, const std::string& gds_path, const WorkRecords& w);

}  // namespace i2m::inspect
