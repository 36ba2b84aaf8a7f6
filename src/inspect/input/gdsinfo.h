// The grid description file beside a work file, read back by the inspection
// tool.
#pragma once

#include <string>

#include "format/grid_description.h"

namespace i2m::inspect {

// Reads and parses the file at `path`: IoError when it cannot be read,
// LayoutError when it is not laid out as the converter writes it.
GridInfo read_gdsinfo(const std::string& path);

}  // namespace i2m::inspect
