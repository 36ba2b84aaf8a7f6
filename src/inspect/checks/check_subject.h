// What a check looks at, and the pieces every content check builds its
// result from.
#pragma once

#include <cstdint>
#include <string>

#include "inspect/checks/check_result.h"

namespace i2m::inspect {

struct Subject {
  int64_t record;
  std::string field, level, unit;
};

// A passing result of check `c` on `s`, to be filled in.
CheckResult result(Check c, const Subject& s);

}  // namespace i2m::inspect
