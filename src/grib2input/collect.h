// Collecting the fields of all GRIB files of a run. Each file is decoded in a
// child process, so that a decoder that crashes on a corrupt file ends the
// run with an error naming the file and message instead of killing it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grib2input/grib_source.h"
#include "grib2input/table.h"
#include "grib2input/window.h"

namespace i2m::grib {

// Reads every message of every file; throws as scan_file does, IoError for a
// path that is neither a regular file nor a FIFO (a device would be read for
// ever), and InputError for a decoding child that dies and for messages of
// more than one valid time.
Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window);

}  // namespace i2m::grib
