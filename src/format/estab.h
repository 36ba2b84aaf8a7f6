// The saturation vapour pressure table over liquid water, in hPa, for every
// hundredth of a kelvin from 150.00 K to 450.00 K. The converter derives the
// work file's specific humidity from it, and the inspection tool measures that
// humidity against the same table, entry for entry.
#pragma once

#include <array>
#include <cstdint>

namespace i2m {

inline constexpr int32_t kEsatFirst = 15000;  // 150.00 K
inline constexpr int32_t kEsatLast = 45000;   // 450.00 K

// Entry n - kEsatFirst holds the value for n hundredths of a kelvin.
using EsatTable = std::array<float, kEsatLast - kEsatFirst + 1>;

// The table: goff_gratch.h's values, computed when the program is built.
const EsatTable& esat();

// Table index for temperature t: 100·t in float, truncated, clamped to the
// table (not-a-number gives the first entry). Inline so that loops over whole
// fields vectorise; clamping in float first keeps the conversion defined for
// every input and gives the same index as truncating and then clamping.
inline int32_t esat_index(float t) {
  float p = 100.0f * t;
  p = p >= 15000.0f ? p : 15000.0f;  // a NaN fails the comparison
  p = p <= 45000.0f ? p : 45000.0f;
  return static_cast<int32_t>(p);
}

// Specific humidity at saturation (kg/kg) for vapour pressure e and pressure
// prk, both in hPa: the one formula of the converter and the checks, in the
// order its float operations must keep.
inline float saturation_q(float e, float prk) { return (0.00622f * e) / (prk - e); }

}  // namespace i2m
