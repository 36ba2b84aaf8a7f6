// The upstream missing flag that the input field file carries in place of a
// value.
#pragma once

#include "format/constants.h"

namespace i2m::grib {

inline constexpr float kFlag = kUpstreamFlag;

inline bool is_flag(float v) { return v == kFlag; }

}  // namespace i2m::grib
