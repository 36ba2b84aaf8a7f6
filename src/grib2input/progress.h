// Where the stages tell what they are doing, one line at a time, when the
// user asks for it (--verbose); an empty function when not.
#pragma once

#include <functional>
#include <string>

namespace i2m::grib {

using Progress = std::function<void(const std::string& line)>;

}  // namespace i2m::grib
