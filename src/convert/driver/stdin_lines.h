// The two lines the program takes from standard input.
#pragma once

#include <string>

namespace i2m {

struct InputLines {
  std::string inpath;      // 255 characters, blank-filled: the input field file
  std::string secondline;  // 255 characters, blank-filled: must be present, unused
};

// Reads exactly two lines from `fd` and nothing after them. A longer line is
// cut to 255 characters and the rest of it discarded; a carriage return that
// ends a line (a file written with CR LF line ends) is not part of it; a last
// line without a line feed still counts. Throws ContentError when the input
// ends before the second line, IoError when it cannot be read.
InputLines read_input_lines(int fd);

}  // namespace i2m
