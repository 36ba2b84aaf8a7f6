// Specific humidity for a table whose source has none, so that the input
// field file still carries a plausible value on every level.
#pragma once

namespace i2m::grib {

// kg/kg from relative humidity (fraction), temperature (K) and pressure
// (hPa), with the saturation vapour pressure over liquid water by Bolton
// (1980). A flagged input gives the flag.
float specific_humidity(float rh, float t, float p);

}  // namespace i2m::grib
