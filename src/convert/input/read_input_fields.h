// The input field file: big-endian framed records, rows north to south, read
// into the work arrays.
#pragma once

#include <ostream>
#include <string_view>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Opens the file `input_name` (empty when standard input named none: an
// IoError after the console line), reads every record of the record table
// into the arrays, scales relative humidity to percent and copies the soil
// layers the file does not carry. Upstream flags come out as the level
// checks take them: -99999 in the 3D fields, 0 in the surface fields, kept in
// the land-sea mask, whose reduction turns them into 1. Warnings about a grid
// or level list smaller than the file's go to `err`.
void read_input_fields(std::string_view input_name, const RunConfig& cfg, WorkArrays& wa, std::ostream& out,
                       std::ostream& err);

}  // namespace i2m
