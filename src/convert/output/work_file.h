// The model work file: fixed-length little-endian records, one horizontal
// field each, no header and no markers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/staged_file.h"
#include "convert/input/input_fields.h"
#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// The pair of output files on their way to their names. The grid
// description waits, finished, beside the work file so that the two reach
// their names together.
struct WorkFile {
  std::string name;  // what the grid description file's name is built from
  StagedFile file;
  StagedFile gds;
};

// Builds the name from the input field file's name, writes the two name lines and
// creates the file under a temporary name beside it.
WorkFile open_work_file(std::string_view input_name, int32_t nx, int32_t ny, std::ostream& out);

// Writes the two announcement lines, then all 5·nz + 12 records from the
// second reading of the input, a piece of rows at a time: each piece is
// finished as the checks decided (the humidity patch's levels, the mask
// reduced, the soil capped and filled), the humidity for the model derived
// from the level's temperature and relative humidity, the samples of the
// surface report taken. Each input record is read once; the humidity and
// the temperature of a level are written together, each into its own
// record. Ends by confirming that the input is as it was when opened.
void write_work_records(WorkFile& wf, const RunConfig& cfg, InputFields& in, WorkArrays& wa,
                        std::ostream& out);

// Puts the pair in place, the work file as its key: a work file under its
// name always has its own grid description beside it.
void close_work_file(WorkFile& wf);

}  // namespace i2m
