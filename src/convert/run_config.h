// The run configuration: values from the control file and the date file, set
// once by the first stage and read-only afterwards.
#pragma once

#include <string>

#include "format/control_file.h"

namespace i2m {

struct RunConfig : ControlHead {
  std::string adate;  // kDateWidth characters, unused
};

}  // namespace i2m
