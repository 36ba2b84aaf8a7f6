// The answers of --compare: text lines, or one JSON document.
#pragma once

#include <ostream>
#include <string>

#include "inspect/compare/compare.h"

namespace i2m::inspect {

// "same: A and B, ..." or "differ: A and B: ...".
std::string verdict(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t);

// One line, without a newline: "record 113, Temperature, 500 hPa: 12 of 493
// points differ, largest 0.5 K at (3, 4), relative 0.002 at (3, 4); missing
// in A only 0, in B only 2".
std::string describe(const RecordDiff& d);

// The verdict, the layout lines, then one line per record that differs.
void print_comparison(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t,
                      std::ostream& out);

void print_json_comparison(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t,
                           int status, std::ostream& out);

}  // namespace i2m::inspect
