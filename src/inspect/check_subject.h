// What a check looks at, and the pieces every content check builds its
// result from.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "format/constants.h"
#include "inspect/check_result.h"
#include "inspect/gdsinfo.h"

namespace i2m::inspect {

// The 3D fields, in record order.
inline constexpr int kZonalWind = 0, kMeridionalWind = 1, kHeight = 2, kHumidity = 3, kTemperature = 4;

struct Subject {
  int64_t record;
  std::string field, level, unit;
};

// A passing result of check `c` on `s`, to be filled in.
CheckResult result(Check c, const Subject& s);

// The unit to put beside a value of a field labelled `l`: "0-1" is the range
// of a fraction, not a unit.
std::string unit_of(const FieldLabel& l);

// "850 hPa" for a level pressure in Pa.
std::string level_text(float pa);

// The grid point of offset `index` in a record.
GridPoint point_of(const GridInfo& g, int64_t index);

// Neither -99999.0 nor NaN. Inline: the layer checks ask it of every point.
inline bool present(float v) { return !std::isnan(v) && v != kMissing; }

}  // namespace i2m::inspect
