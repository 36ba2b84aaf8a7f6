// The model work file: fixed-length little-endian records, one horizontal
// field each, no header and no markers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/fdio.h"
#include "common/run_config.h"
#include "common/workarrays.h"

namespace i2m {

// The output tag; the surface report prints it too.
inline constexpr std::string_view kOutputTag = "MULwrk ";

struct WorkFile {
  std::string name;  // what the grid description file's name is built from
  UniqueFd fd;
};

// Builds the name from the stem of `inpath`, writes the two name lines and
// creates (or empties) the file.
WorkFile open_work_file(std::string_view inpath, int32_t nx, int32_t ny, std::ostream& out);

// Writes the two announcement lines, then all 5·nz + 12 records.
void write_work_records(WorkFile& wf, const RunConfig& cfg, const WorkArrays& wa, std::ostream& out);

// Closes the file, reporting a failed close.
void close_work_file(WorkFile& wf);

}  // namespace i2m
