// Missing-value normalisation and the level checks at grid point (1, 1).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "convert/run_config.h"
#include "convert/work_arrays.h"
#include "format/constants.h"

namespace i2m {

// "<field> <fault>, level <k> (<pressure> hPa)": what a data stop reports on
// standard error.
std::string level_detail(const char* field, const char* fault, std::size_t k, float pressure);

// Reduces the land-sea mask to 0 and 1, replaces upstream flags (unless
// wa.flags_replaced() says the reader has), checks every level and patches
// missing humidity levels. Throws DataStop after writing the message of a
// level that cannot be used.
void check_missing_data(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

}  // namespace i2m
