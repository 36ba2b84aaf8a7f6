// The front end's program entry: runs one conversion and turns every failure
// into a message on `err` and an exit status.
#pragma once

#include <ostream>

namespace i2m::grib {

// The exit statuses of grib2input.
inline constexpr int kExitOk = 0;      // the case is written
inline constexpr int kExitMemory = 1;  // not enough memory
inline constexpr int kExitFailed = 2;  // a usage error, a file fault or GRIB data that cannot serve

int grib2input(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace i2m::grib
