// The first reading of the input field file: big-endian framed records,
// rows north to south, each checked whole and its value at grid point
// (1, 1) taken into the work arrays.
#pragma once

#include <ostream>
#include <string_view>

#include "convert/input/input_fields.h"
#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Where the first reading keeps the values at (1, 1) of field f, one a
// record (a level, or the slot of a surface field); none for the records
// the converter skips.
float* first_points(InputField f, WorkArrays& wa);

// Opens the file `input_name` (empty when standard input named none: an
// IoError after the console line), goes through every record of the record
// table, refusing a malformed or short one, and notes in the arrays where
// each record lies and its value at (1, 1), finished as decoder_of leaves
// it; the specific humidity of the top five levels, which the file does not
// carry, is 0. The soil layers the file does not carry take their
// neighbours. Warnings about a grid or level list smaller than the file's go
// to `err`. Returns the file, open for the second reading.
InputFields read_input_fields(std::string_view input_name, const RunConfig& cfg, WorkArrays& wa,
                              std::ostream& out, std::ostream& err);

}  // namespace i2m
