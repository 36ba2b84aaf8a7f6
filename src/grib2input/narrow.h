// Rounding a double to a 4-byte float without undefined behaviour: a value
// beyond the float range becomes an infinity of its sign.
#pragma once

#include <limits>

namespace i2m::grib {

inline float to_float(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace i2m::grib
