// Reading GRIB edition 1 and 2 files with ecCodes in two passes: the headers
// of every message first, to find what the table asks for; then the values
// of the messages used, cut to the window and converted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grib2input/read/levels.h"
#include "grib2input/read/message_spans.h"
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
  // Per file, where its messages lie, when it is whole messages one after
  // the other; else none.
  std::vector<std::vector<MessageSpan>> spans;
};

// A message that some table entry uses, as it reads by itself; how it fits
// the messages before it is for take_message to say.
struct UsedMessage {
  MessageRef at;  // its file left 0
  LatLonGrid grid;
  std::string valid_time;  // empty when it could not be read,
  std::string time_error;  // which this error then says
  long level = 0;
  std::string type_of_level;
  std::vector<std::size_t> entries;  // of the table, those it matches
};

// What reading the headers of a file finds, in file order.
class ScanSink {
 public:
  virtual ~ScanSink() = default;
  virtual void message(std::size_t number) = 0;  // about to read message `number`
  virtual void counted(bool used) = 0;           // a message was read
  virtual void used(const UsedMessage& m) = 0;   // and a table entry uses it
};

// How a file's messages are taken apart: each as it is, for a file whose
// every message holds one field, or field by field.
enum class Fields { kOnePerMessage, kSeveral };

// Reads the headers of the messages of an open GRIB file from where it
// stands, numbering them from `first`: `count` of them, or all that follow.
// Throws ContentError for a message that cannot be decoded and for a file
// that holds none, InputError for a message used on another grid than
// regular latitude-longitude, and IoError when fewer than `count` follow.
void scan_file(std::FILE* f, const std::string& path, const Table& table, std::size_t first,
               std::optional<std::size_t> count, Fields fields, ScanSink& sink);

// Adds message `m`, named `where`, to what the messages before it in file
// order gave: the first one used fixes the grid, cut to `window`, and the
// valid time; a message of another time is only listed. Throws InputError
// for a grid other than the first one's, the error that kept its valid time
// unread, a pressure level at or below 0 hPa, and two messages for one entry
// and level; throws as cut_window does.
void take_message(Collected& c, const Table& table, const std::optional<Window>& window,
                  const std::string& where, const UsedMessage& m);

// One message read from a file, numbered as scan_file numbers them.
class GribMessage {
 public:
  GribMessage(GribMessage&& o) noexcept : h_(o.h_), bytes_(std::move(o.bytes_)) { o.h_ = nullptr; }
  GribMessage& operator=(GribMessage&& o) noexcept {
    std::swap(h_, o.h_);
    std::swap(bytes_, o.bytes_);
    return *this;
  }
  ~GribMessage();
  // The message after `number` − 1 others; nothing at the end of the file.
  // Throws ContentError for a message that cannot be read.
  static std::optional<GribMessage> next(std::FILE* f, const std::string& path, uint64_t number,
                                         Fields fields = Fields::kSeveral);
  // The message of one field that `span` of the file open at `fd` holds,
  // read whole with one call and handed to ecCodes as it lies, as its reader
  // of files hands on such a message; nothing when it cannot be read so.
  static std::optional<GribMessage> at(int fd, const MessageSpan& span);
  // The offset of the GRIB message that holds this one's field.
  int64_t offset() const;
  // Decodes the ni·nj values, points a bitmap marks as missing holding the
  // upstream flag, into `out`. Throws ContentError for values that cannot be
  // decoded and InputError for another number of values.
  void values(const std::string& where, const LatLonGrid& g, std::vector<double>& out) const;

 private:
  friend void scan_file(std::FILE*, const std::string&, const Table&, std::size_t, std::optional<std::size_t>,
                        Fields, ScanSink&);
  explicit GribMessage(void* h, std::unique_ptr<unsigned char[]> bytes = nullptr)
      : h_(h), bytes_(std::move(bytes)) {}
  void* h_;                                 // the ecCodes handle
  std::unique_ptr<unsigned char[]> bytes_;  // what it reads, when it was given them
};

// Makes ecCodes end the process when an allocation fails, which it would
// otherwise meet by aborting: with `too_large` for more bytes than the
// machine has, which only a corrupt header asks for, else with `no_memory`.
void exit_when_allocation_fails(int no_memory, int too_large);

// Ends the reading of a file, whose multi-field state ecCodes keeps.
void end_file(std::FILE* f);

}  // namespace i2m::grib
