// The run configuration: values from the control file, set once by the first
// stage and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "format/constants.h"

namespace i2m {

struct RunConfig {
  std::string label;  // 20 characters, blank-filled
  int32_t nx = 0;     // points along a row (i)
  int32_t ny = 0;     // rows (j), j = 1 the southern row
  int32_t nz = 0;     // pressure levels (k), k = 1 the lowest
  int32_t gridtype = 0;
  int32_t lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;  // millidegrees
  int32_t dlon = 0, dlat = 0;                      // millidegrees
  std::string adate;                               // 8 characters, unused

  static constexpr int32_t nsfcfld = kSlots;  // surface fields in the stack
};

}  // namespace i2m
