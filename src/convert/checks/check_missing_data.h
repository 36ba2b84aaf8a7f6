// The level checks at grid point (1, 1), and the land-sea mask reduced to 0
// and 1.
#pragma once

#include <cstddef>
#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Checks every level by its values at (1, 1) as the input reader leaves
// them (upstream flags replaced) and plans the patch of missing humidity
// levels. Throws DataStop after writing the message of a level that cannot
// be used.
void check_missing_data(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

// The land-sea mask, n values as the input reader leaves them (its flags
// kept), reduced to 0 and 1 in place: below 0.1 is 0, else 1 (a flag too);
// not-a-number stays.
void reduce_mask(float* v, std::size_t n);

}  // namespace i2m
