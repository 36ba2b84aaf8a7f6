// grib2input --plan: what a case of these files would be, from the message
// headers alone, for a batch that fixes one vertical grid for many times
// before any of them is decoded.
#pragma once

#include <ostream>
#include <string>

#include "grib2input/decode/collect.h"
#include "grib2input/read/assemble.h"

namespace i2m::grib {

// Writes tab-separated lines: the table file, the valid time, the window's
// size, the levels the case gets with `levels`, and each 3D field's levels
// (hPa, bottom up, each in the shortest form that reads back as the same
// float), assembled as --levels common assembles them:
//   table PATH
//   time YYYYMMDDHH
//   grid NX NY
//   levels P1 P2 ...
//   field FIELD P1 P2 ...
// Throws InputError when `levels` leaves no level.
void write_plan(std::ostream& out, const std::string& table_path, const Collected& c, const Assembled& a,
                const LevelOptions& levels);

}  // namespace i2m::grib
