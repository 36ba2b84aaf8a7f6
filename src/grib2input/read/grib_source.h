// Reading GRIB edition 1 and 2 files with ecCodes in two passes: the headers
// of every message first, to find what the table asks for; then the values
// of the messages used, cut to the window and converted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grib2input/read/levels.h"
#include "grib2input/read/table.h"
#include "grib2input/read/window.h"

namespace i2m::grib {

// YYYYMMDDHH from ecCodes' validityDate and validityTime (hhmm), with the
// minutes when they are not 00: the case's own name for a valid time.
std::string time_name(long date, long hhmm);

// What the files give, per table entry: for a pressure-level entry its
// messages by pressure (hPa), for any other entry one message under the key 0.
struct Collected {
  bool has_grid = false;  // grid set by the first message used
  LatLonGrid grid;
  Cut cut;                 // the window on the grid, cut by the parent once the grid is known
  std::string valid_time;  // YYYYMMDDHH, minutes appended when not 00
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
  virtual void message(std::size_t number) = 0;  // about to read message `number`
  virtual void counted(bool used) = 0;           // a message was read
  virtual void grid(const LatLonGrid& g) = 0;    // the first message used
  virtual void time(const std::string& valid, const std::string& where) = 0;
  // The message at `at` (its file left 0) holds a field of the first valid
  // time for table entry `entry` at `key`.
  virtual void field(std::size_t entry, float key, const MessageRef& at) = 0;
};

// Reads the headers of every message of an open GRIB file. Throws
// ContentError for a file that cannot be decoded or holds no GRIB message,
// InputError for a message on another grid than regular latitude-longitude,
// grids that differ between messages, a pressure level at or below 0 hPa, and
// two messages for one entry and level.
void scan_file(std::FILE* f, const std::string& path, const Table& table, ScanSink& sink);

// One message read from a file, numbered as scan_file numbers them.
class GribMessage {
 public:
  GribMessage(GribMessage&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  GribMessage& operator=(GribMessage&& o) noexcept {
    std::swap(h_, o.h_);
    return *this;
  }
  ~GribMessage();
  // The message after `number` − 1 others; nothing at the end of the file.
  // Throws ContentError for a message that cannot be read.
  static std::optional<GribMessage> next(std::FILE* f, const std::string& path, uint64_t number);
  // The offset of the GRIB message that holds this one's field.
  int64_t offset() const;
  // Decodes the ni·nj values, points a bitmap marks as missing holding the
  // upstream flag, into `out`. Throws ContentError for values that cannot be
  // decoded and InputError for another number of values.
  void values(const std::string& where, const LatLonGrid& g, std::vector<double>& out) const;

 private:
  friend void scan_file(std::FILE*, const std::string&, const Table&, ScanSink&);
  explicit GribMessage(void* h) : h_(h) {}
  void* h_;  // the ecCodes handle
};

// Makes ecCodes end the process when an allocation fails, which it would
// otherwise meet by aborting: with `too_large` for more bytes than the
// machine has, which only a corrupt header asks for, else with `no_memory`.
void exit_when_allocation_fails(int no_memory, int too_large);

// Ends the reading of a file, whose multi-field state ecCodes keeps.
void end_file(std::FILE* f);

}  // namespace i2m::grib
