// Specific humidity for the model from relative humidity, temperature and
// level pressure.
#pragma once

#include <cstddef>

#include "convert/work_arrays.h"

namespace i2m {

// The specific humidity for the model, kg/kg, at points [from, from + n) of
// level k (from 1), into q, from tp, rh, pr and esat: not-a-number where tp
// or rh is one, else -99999.0 where either is -99999.0 or the saturation
// pressure is not below the level's, else the formula's value.
void derive_specific_humidity(const WorkArrays& wa, std::size_t k, std::size_t from, std::size_t n, float* q);

}  // namespace i2m
