// The GRIB front end's own failure: data that cannot serve. File faults use
// IoError and ContentError, the command line UsageError.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace i2m::grib {

// The GRIB data cannot give what the table and options ask for. what() may
// hold several lines, one per fault, so that a user sees every one at once.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A heading line followed by one indented line per item.
  InputError(const std::string& heading, const std::vector<std::string>& items);
};

}  // namespace i2m::grib
