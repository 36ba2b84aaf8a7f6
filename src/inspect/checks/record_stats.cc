#include "inspect/checks/record_stats.h"

#include <cmath>

namespace i2m::inspect {

RecordStats record_stats(std::span<const float> v) {
  RecordStats s;
  double sum = 0;
  for (float x : v) {
    if (std::isnan(x)) {
      ++s.nan;
    } else if (x == kMissing) {
      ++s.missing;
    } else {
      if (s.values == 0 || x < s.min) s.min = x;
      if (s.values == 0 || x > s.max) s.max = x;
      if (x == 0.0f) ++s.zero;
      sum += x;
      ++s.values;
    }
  }
  if (s.values > 0) s.mean = sum / static_cast<double>(s.values);
  return s;
}

}  // namespace i2m::inspect
