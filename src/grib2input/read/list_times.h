// grib2input --list-times: the valid times of GRIB files from their message
// headers alone, in one pass and one process, so that a batch can sort many
// files by time before any conversion starts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace i2m::grib {

// Writes one tab-separated line per file and valid time, in the order the
// times first appear:  time TIME MESSAGES POINTS FILE
// (TIME as the case names it, MESSAGES of that time in the file, POINTS the
// largest grid among them), each followed by a line per forecast reference
// time of those messages:  reference TIME REFERENCE FILE
// and for a file that cannot be read to its end, after the times of the
// messages before the fault:  error REASON FILE.
// Returns whether every file was listed.
bool list_times(const std::vector<std::string>& files, std::ostream& out);

}  // namespace i2m::grib
