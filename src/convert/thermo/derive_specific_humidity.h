// Specific humidity for the model from relative humidity, temperature and
// level pressure.
#pragma once

#include "convert/work_arrays.h"

namespace i2m {

// Writes qnew2 at every grid point from tp, rh, pr and esat: not-a-number
// where tp or rh is one, else -99999.0 where either is -99999.0 or the
// saturation pressure is not below the level's, else the formula's value.
// qnew2 takes the storage of q, so this comes after the level checks.
void derive_specific_humidity(WorkArrays& wa);

}  // namespace i2m
