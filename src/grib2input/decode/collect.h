// Collecting what the GRIB files of a run hold, from the headers of their
// messages, each file read in a decoding child.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grib2input/progress.h"
#include "grib2input/read/grib_source.h"
#include "grib2input/read/input_file.h"
#include "grib2input/read/table.h"
#include "grib2input/read/window.h"

namespace i2m::grib {

// Reads the headers of every message of every file, opening each into
// `opened` for the reading of the values, and tells `progress` what each
// holds; throws as open_input and scan_file do, and InputError for a
// decoding child that dies and for messages of more than one valid time.
Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window, std::vector<InputFile>& opened,
                  const Progress& progress);

}  // namespace i2m::grib
