#include "inspect/input/regular_file.h"

namespace i2m::inspect {

namespace {

std::string refusal(const struct stat& st) { return S_ISREG(st.st_mode) ? "" : "not a regular file"; }

}  // namespace

OpenedInput open_regular_file(const std::string& path) {
  return open_nonblocking(path,
                          {.refusal = refusal, .look_before_open = true, .status_failure = "cannot stat"});
}

}  // namespace i2m::inspect
