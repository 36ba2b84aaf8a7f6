// The saturation vapour pressure over liquid water by Goff and Gratch, the
// formula the table of estab.h holds for every hundredth of a kelvin.
#pragma once

#include <cmath>
#include <cstdint>

namespace i2m {

// The pressure in hPa at t kelvin. Every step is a separate 4-byte float
// operation in this order: regrouping, or evaluating in double, changes last
// bits of the entries, and the model takes its input bit for bit.
inline float goff_gratch(float t) {
  const float a = 11.344f - 0.0303998f * t;
  const float b = 3.49149f - 1302.8844f / t;
  const float c = 23.832241f - 5.02808f * log10f(t);
  const float d = c - 1.3816e-7f * powf(10.0f, a);
  const float e = 0.0081328f * powf(10.0f, b) + d;
  const float f = e - 2949.076f / t;
  return powf(10.0f, f);
}

// The temperature of entry n, n hundredths of a kelvin: a product, not
// n / 100, as the two differ in the last bit for many n.
inline float entry_temperature(int32_t n) { return static_cast<float>(n) * 0.01f; }

}  // namespace i2m
