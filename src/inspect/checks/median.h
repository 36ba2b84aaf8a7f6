// The median, the statistic of the checks of a whole layer or level: a few
// points under high terrain or in a front do not move it.
#pragma once

#include <vector>

namespace i2m::inspect {

// The median of `v`, which it reorders; NaN when `v` is empty.
double median(std::vector<double>& v);

}  // namespace i2m::inspect
