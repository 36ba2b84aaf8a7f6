#include "common/failure.h"

#include <cstring>

namespace i2m {

namespace {

// Names and values in a report come from outside. A control character among
// them is shown as \xHH: a NUL would cut what() short, and a carriage return
// or a terminal escape would garble the one line of the report.
void append_printable(std::string& s, std::string_view t) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : t) {
    if (c < 0x20 || c == 0x7f) {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    } else {
      s += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string printable(std::string_view text) {
  std::string s;
  append_printable(s, text);
  return s;
}

std::string file_fault(std::string_view file, std::string_view fault) {
  std::string s;
  append_printable(s, file);
  s += ": ";
  append_printable(s, fault);
  return s;
}

FileFault::FileFault(std::string_view file, std::string_view fault)
    : std::runtime_error(file_fault(file, fault)) {}

IoError::IoError(std::string_view file, std::string_view fault) : FileFault(file, fault) {}

IoError IoError::from_errno(std::string_view file, std::string_view fault, int err) {
  std::string f(fault);
  f += ": ";
  f += std::strerror(err);
  return IoError(file, f);
}

ContentError::ContentError(std::string_view file, std::string_view fault) : FileFault(file, fault) {}

OverflowError::OverflowError() : std::runtime_error(kOverflowMessage) {}

MemoryError::MemoryError(std::string_view detail)
    : std::runtime_error(std::string(detail) + ": " + kMemoryMessage) {}

DataStop::DataStop(std::string_view detail) : std::runtime_error(std::string(detail)) {}

}  // namespace i2m
