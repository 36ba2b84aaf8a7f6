// What a program printed or a file holds, line by line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace i2m::testing {

// The lines of `text` without their newlines; a last line without one
// counts as well.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace i2m::testing
