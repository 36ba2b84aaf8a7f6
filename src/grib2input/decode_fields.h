// The second reading of the GRIB files: the values of every message the case
// uses, decoded by several threads in one child process, each field cut,
// converted and written to its records as soon as it is decoded.
#pragma once

#include <vector>

#include "grib2input/assemble.h"
#include "grib2input/case_writer.h"
#include "grib2input/grib_source.h"
#include "grib2input/input_file.h"
#include "grib2input/progress.h"
#include "grib2input/table.h"

namespace i2m::grib {

// Writes every record of the case through `out`, telling `progress` how
// many messages it decodes. Throws as decode_in_child does, the first fault
// in file order of the decoding or the writing, and IoError for a file that
// changed since its headers were read.
void decode_fields(const std::vector<InputFile>& inputs, const Table& table, const Collected& c,
                   const Assembled& a, const RecordWriter& out, const Progress& progress);

}  // namespace i2m::grib
