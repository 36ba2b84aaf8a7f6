// Reading GRIB edition 1 and 2 files with ecCodes: every message that a table
// entry asks for is decoded, cut to the window and converted.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "grib2input/levels.h"
#include "grib2input/table.h"
#include "grib2input/window.h"

namespace i2m::grib {

// What the files give, per table entry, cut to the window: for a
// pressure-level entry its fields by pressure (hPa), for any other entry one
// field under the key 0. Rows run north to south.
struct Collected {
  bool has_grid = false;  // grid and cut set by the first message used
  LatLonGrid grid;
  Cut cut;
  std::string valid_time;                    // YYYYMMDDHH, minutes appended when not 00
  std::map<std::string, std::string> times;  // every valid time seen, to its first message
  std::vector<Levels> by_entry;              // parallel to Table::entries
  std::size_t messages = 0;                  // read in all files
  std::size_t used = 0;                      // of those, fed into some entry
};

// What scanning a file finds, in file order. The scanner reads what is known
// so far, from earlier files and earlier messages, through state().
class ScanSink {
 public:
  virtual ~ScanSink() = default;
  virtual const Collected& state() const = 0;
  virtual void message(std::size_t number) = 0;                // about to read message `number`
  virtual void counted(bool used) = 0;                         // a message was read
  virtual void grid(const LatLonGrid& g, const Cut& cut) = 0;  // the first message used
  virtual void time(const std::string& valid, const std::string& where) = 0;
  // A field of the first valid time for table entry `entry` at `key`.
  virtual void field(std::size_t entry, float key, const std::vector<float>& values) = 0;
};

// Reads every message of an open GRIB file. Throws ContentError for a file
// that cannot be decoded or holds no GRIB message, InputError for a message on
// another grid than regular latitude-longitude, grids that differ between
// messages, a window that does not fit, a pressure level at or below 0 hPa,
// and two messages for one entry and level.
void scan_file(std::FILE* f, const std::string& path, const Table& table, const std::optional<Window>& window,
               ScanSink& sink);

// The bookkeeping of the sink's events, the same in the decoding child, which
// keeps only the keys of the fields, and in the parent, which keeps them all.
void apply_grid(Collected& c, const LatLonGrid& g, const Cut& cut);
void apply_time(Collected& c, const std::string& valid, const std::string& where);
void apply_field(Collected& c, std::size_t entry, float key, std::vector<float>&& values);

}  // namespace i2m::grib
