// The upstream missing flag that the input field file carries in place of a
// value: the single-precision value of 9.999e20.
#pragma once

namespace i2m::grib {

inline constexpr float kFlag = 9.999e20f;

inline bool is_flag(float v) { return v == kFlag; }

}  // namespace i2m::grib
