// Reading GRIB edition 1 and 2 files with ecCodes: every message that a table
// entry asks for is decoded, cut to the window and converted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grib/levels.h"
#include "grib/table.h"
#include "grib/window.h"

namespace i2m::grib {

// What the files give, per table entry, cut to the window: for a
// pressure-level entry its fields by pressure (hPa), for any other entry one
// field under the key 0. Rows run north to south.
struct Collected {
  LatLonGrid grid;
  Cut cut;
  std::string valid_time;       // YYYYMMDDHH, minutes appended when not 00
  std::vector<Levels> by_entry;  // parallel to Table::entries
  std::size_t messages = 0;      // read in all files
  std::size_t used = 0;          // of those, fed into some entry
};

// Reads every message of every file. Throws IoError for a file that cannot be
// read or holds no GRIB message, InputError for a message on another grid
// than regular latitude-longitude, grids that differ between messages, a
// window that does not fit, two messages for one entry and level, and
// messages of more than one valid time.
Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window);

}  // namespace i2m::grib
