// Specific humidity for the model from relative humidity, temperature and
// level pressure.
#pragma once

#include <cstddef>

namespace i2m {

// The specific humidity for the model, kg/kg, at n points of one level of
// pressure prk (hPa), into q, from the temperature tp (K) and relative
// humidity rh (percent) of the same points and the saturation table:
// not-a-number where tp or rh is one, else -99999.0 where either is
// -99999.0 or the saturation pressure is not below the level's, else the
// formula's value.
void derive_specific_humidity(const float* tp, const float* rh, float prk, float* q, std::size_t n);

}  // namespace i2m
