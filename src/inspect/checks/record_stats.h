// Statistics of one record: the range and mean of its real values and the
// counts of the markers a reader of the work file has to know about.
#pragma once

#include <cstdint>
#include <span>

#include "format/constants.h"

namespace i2m::inspect {

struct RecordStats {
  int64_t values = 0;  // neither -99999.0 nor NaN; min, max and mean are of these
  float min = 0;
  float max = 0;
  double mean = 0;
  int64_t missing = 0;  // exactly -99999.0
  int64_t nan = 0;
  int64_t zero = 0;  // 0.0 or -0.0, counted among the values too
};

RecordStats record_stats(std::span<const float> v);

}  // namespace i2m::inspect
