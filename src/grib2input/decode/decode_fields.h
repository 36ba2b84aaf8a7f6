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

// What one decoding thread holds at most, per point of the source grid: the
// message, its values as doubles and what ecCodes needs to unpack them.
inline constexpr std::size_t kBytesPerPoint = 24;
// What the decoding threads together may hold, so that a run on a 0.25
// degree global grid stays within 256 MiB however many threads it is given.
inline constexpr std::size_t kDecodingBudget = std::size_t{200} << 20;

// The threads that decode a grid: those asked for (at least one), no more
// than kDecodingBudget allows.
unsigned decoding_threads(unsigned asked, const LatLonGrid& g);

// Writes every record of the case through `write`, `records` holding the
// field of each record in file order, decoding in `threads` threads (as
// decoding_threads allows, and no more than there are messages) and telling `progress` how many messages it
// decodes. Throws as decode_in_child does, the first fault in file order of
// the decoding or the writing, and IoError for a file that changed since its
// headers were read.
void decode_fields(const std::vector<InputFile>& inputs, const Table& table, const Collected& c,
                   const Assembled& a, const std::vector<NodeId>& records,
                   const FieldStore::WriteRecord& write, unsigned threads, const Progress& progress);

}  // namespace i2m::grib
