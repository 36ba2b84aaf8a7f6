// The land-sea mask reduced to 0 and 1, and the level checks at grid point
// (1, 1).
#pragma once

#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Takes the arrays as the input reader leaves them (upstream flags replaced
// except in the land-sea mask), reduces the mask to 0 and 1, checks every
// level and patches missing humidity levels. Throws DataStop after writing
// the message of a level that cannot be used.
void check_missing_data(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

}  // namespace i2m
