// How every program of the chain ends early: one line "<program>: <message>"
// on standard error, after the lines already written to standard output.
#pragma once

#include <ostream>
#include <string_view>

#include "common/failure.h"

namespace i2m {

class Report {
 public:
  Report(std::string_view program, std::ostream& out, std::ostream& err)
      : program_(program), out_(out), err_(err) {}

  // Flushes `out`, writes the message line on `err`; returns `status`.
  int fail(std::string_view message, int status) const;
  // As fail, followed by the line that points to --help.
  int usage(const UsageError& e, int status) const;
  // Flushes `out`; returns `status`, or reports the lost output and returns
  // `write_failed`.
  int finish(int status, int write_failed) const;

 private:
  std::string_view program_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace i2m
