#include "common/failure.h"

#include <cstring>

namespace i2m {

namespace {
std::string join(std::string_view file, std::string_view fault) {
  std::string s(file);
  s += ": ";
  s += fault;
  return s;
}
}  // namespace

IoError::IoError(std::string_view file, std::string_view fault)
    : std::runtime_error(join(file, fault)) {}

IoError IoError::from_errno(std::string_view file, std::string_view fault, int err) {
  std::string f(fault);
  f += ": ";
  f += std::strerror(err);
  return IoError(file, f);
}

OverflowError::OverflowError() : std::runtime_error(kOverflowMessage) {}

MemoryError::MemoryError(std::string_view detail)
    : std::runtime_error(std::string(detail) + ": " + kMemoryMessage) {}

DataStop::DataStop() : std::runtime_error("data stop") {}

}  // namespace i2m
