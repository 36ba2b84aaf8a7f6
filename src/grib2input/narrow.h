// Rounding a double to a 4-byte float without undefined behaviour: a value
// beyond the float range becomes an infinity of its sign.
#pragma once

#include <cmath>
#include <limits>

namespace i2m::grib {

inline float to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // One select on the magnitude rather than branches, so that a loop of it
  // becomes vector code; a NaN stays a NaN.
  v = std::fabs(v) > kMax ? std::copysign(std::numeric_limits<double>::infinity(), v) : v;
  return static_cast<float>(v);
}

}  // namespace i2m::grib
