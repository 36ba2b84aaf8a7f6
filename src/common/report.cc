#include "common/report.h"

namespace i2m {

int Report::fail(std::string_view message, int status) const {
  out_.flush();  // the console lines so far come before the report
  err_ << program_ << ": " << message << '\n';
  err_.flush();
  return status;
}

int Report::usage(const UsageError& e, int status) const {
  out_.flush();
  err_ << program_ << ": " << e.what() << '\n' << "Try '" << program_ << " --help' for more information.\n";
  err_.flush();
  return status;
}

int Report::finish(int status, int write_failed) const {
  out_.flush();
  return out_ ? status : fail("standard output: write failed", write_failed);
}

}  // namespace i2m
