// The front end's program entry: runs one conversion and turns every failure
// into a message on `err` and an exit status, one of front_end_status.
#pragma once

#include <ostream>

namespace i2m::grib {

int grib2input(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace i2m::grib
