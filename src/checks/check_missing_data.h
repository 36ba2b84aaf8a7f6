// Missing-value normalisation and the level checks at grid point (1, 1).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "common/run_config.h"
#include "common/workarrays.h"

namespace i2m {

// The upstream decoder's missing flag, 9.999e20 as a 4-byte float.
inline constexpr float kUpstreamFlag = 9.999e20f;
// The system's own missing value in the 3D fields.
inline constexpr float kMissing = -99999.0f;

// "<field> <fault>, level <k> (<pressure> hPa)": what a data stop reports on
// standard error.
std::string level_detail(const char* field, const char* fault, std::size_t k, float pressure);

// Replaces every upstream flag among n values by `replacement`.
void replace_flag(float* v, std::size_t n, float replacement);

// Reduces the land-sea mask to 0 and 1, replaces upstream flags (unless
// wa.flags_replaced() says the reader has), checks every level and patches
// missing humidity levels. Throws DataStop after writing the message of a
// level that cannot be used.
void check_missing_data(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

}  // namespace i2m
