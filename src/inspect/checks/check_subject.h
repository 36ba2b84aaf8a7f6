// What a check looks at, and the pieces every content check builds its
// result from.
#pragma once

#include <cstdint>
#include <string>

#include "inspect/checks/check_result.h"

namespace i2m::inspect {

// The 3D fields, in record order.
inline constexpr int kZonalWind = 0, kMeridionalWind = 1, kHeight = 2, kHumidity = 3, kTemperature = 4;

struct Subject {
  int64_t record;
  std::string field, level, unit;
};

// A passing result of check `c` on `s`, to be filled in.
CheckResult result(Check c, const Subject& s);

}  // namespace i2m::inspect
