// The detail of a data stop, shared by the level checks and the humidity
// patch.
#pragma once

#include <cstddef>
#include <string>

namespace i2m {

// "<field> <fault>, level <k> (<pressure> hPa)": what a data stop reports on
// standard error.
std::string level_detail(const char* field, const char* fault, std::size_t k, float pressure);

}  // namespace i2m
