// Collecting what the GRIB files of a run hold, from the headers of their
// messages, each file read in a decoding child.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "grib2input/progress.h"
#include "grib2input/read/grib_source.h"
#include "grib2input/read/input_file.h"
#include "grib2input/read/table.h"
#include "grib2input/read/window.h"

namespace i2m::grib {

// A child that reads headers takes this many messages at least: fewer would
// cost more in starting ecCodes than they save.
inline constexpr std::size_t kMessagesPerReadingChild = 16;
// What such a child holds besides the message it reads, mostly ecCodes'
// definitions.
inline constexpr std::size_t kReadingChildBytes = std::size_t{24} << 20;

// Reads the headers of every message of every file, opening each into
// `opened` for the reading of the values, and tells `progress` what each
// holds. A file of whole messages is read by as many children as `threads`
// and its size allow, each taking its share of the messages; the messages
// are taken in file order all the same, and the first fault in that order
// is the one reported. Throws as open_input and scan_file do, and
// InputError for a decoding child that dies and for messages of more than
// one valid time.
Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window, unsigned threads, std::vector<InputFile>& opened,
                  const Progress& progress);

}  // namespace i2m::grib
