// List-style text lines, as a Fortran list-directed write lays them out: a
// leading blank, one blank between items, text items back to back, integers
// in 11 columns and 4-byte floats in 16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace i2m {

class ListLine {
 public:
  ListLine& text(std::string_view s);
  ListLine& integer(int32_t v);
  ListLine& real(float v);

  // The finished line with its line feed; a line without items is just "\n".
  std::string str() const;

 private:
  enum class Last { kNone, kText, kNumber };
  std::string body_;
  Last last_ = Last::kNone;
};

// The 16-column form of a float, exactly as it appears inside a line.
std::string format_real(float v);

}  // namespace i2m
