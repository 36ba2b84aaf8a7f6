#include "grib2input/decode/humidity.h"

#include <cmath>

#include "format/constants.h"
#include "grib2input/narrow.h"

namespace i2m::grib {

float specific_humidity(float rh, float t, float p) {
  if (rh == kUpstreamFlag || t == kUpstreamFlag) return kUpstreamFlag;
  double tc = static_cast<double>(t) - 273.15;
  double es = 6.112 * std::exp(17.67 * tc / (tc + 243.5));
  double e = static_cast<double>(rh) * es;
  return to_float(0.622 * e / (static_cast<double>(p) - 0.378 * e));
}

}  // namespace i2m::grib
