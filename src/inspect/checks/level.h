// One level of the five 3D fields, read together: the checks of a layer or a
// level look at the fields of a point side by side.
#pragma once

#include <cstdint>
#include <vector>

#include "format/grid_description.h"
#include "inspect/input/work_records.h"

namespace i2m::inspect {

// The 3D fields, in record order.
inline constexpr int kZonalWind = 0, kMeridionalWind = 1, kHeight = 2, kHumidity = 3, kTemperature = 4;

struct Level {
  std::vector<float> uw, vw, ht, q, tp;
  float pa = 0;
};

// Level k of `w` into `l`, whose vectors are reused. Throws IoError.
void read_level(const GridInfo& g, const WorkRecords& w, int32_t k, Level& l);

}  // namespace i2m::inspect
