// Failures of the GRIB front end that are not tied to one file. Both end the
// run with status 2, like IoError; file faults use IoError itself.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace i2m::grib {

// The command line cannot be used as given.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The GRIB data cannot give what the table and options ask for. what() may
// hold several lines, one per fault, so that a user sees every one at once.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A heading line followed by one indented line per item.
  InputError(const std::string& heading, const std::vector<std::string>& items);
};

}  // namespace i2m::grib
