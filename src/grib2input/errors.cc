#include "grib2input/errors.h"

namespace i2m::grib {

namespace {
std::string join(const std::string& heading, const std::vector<std::string>& items) {
  std::string s = heading;
  for (const std::string& i : items) s += "\n  " + i;
  return s;
}
}  // namespace

InputError::InputError(const std::string& heading, const std::vector<std::string>& items)
    : std::runtime_error(join(heading, items)) {}

}  // namespace i2m::grib
