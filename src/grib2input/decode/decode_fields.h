// The second reading of the GRIB files: the values of every message the case
// uses, decoded by several threads in one child process, each field cut,
// converted and written to its records as soon as it is decoded.
#pragma once

#include <vector>

#include "grib2input/decode/field_store.h"
#include "grib2input/progress.h"
#include "grib2input/read/assemble.h"
#include "grib2input/read/grib_source.h"
#include "grib2input/read/input_file.h"
#include "grib2input/read/table.h"

namespace i2m::grib {

// Writes every record of the case through `write`, `records` holding the
// field of each record in file order, and tells `progress` how many messages
// it decodes. Throws as decode_in_child does, the first fault in file order
// of the decoding or the writing, and IoError for a file that changed since
// its headers were read.
void decode_fields(const std::vector<InputFile>& inputs, const Table& table, const Collected& c,
                   const Assembled& a, const std::vector<NodeId>& records,
                   const FieldStore::WriteRecord& write, const Progress& progress);

}  // namespace i2m::grib
