// The conversion driver: every stage once, in a fixed order.
#pragma once

#include <ostream>
#include <string>

namespace i2m {

// Converts the input field file named by `inpath` (a 255-character name
// field). `secondline` must have been read and is not used. Console lines go
// to `out`, warnings to `err`; a failing stage throws, and the temporaries,
// the input file and the work arrays are released on the way out.
void conv2model(const std::string& inpath, const std::string& secondline, std::ostream& out,
                std::ostream& err);

}  // namespace i2m
