// Opening the tool's input files: only regular files, whose size is known.
#pragma once

#include <cstdint>
#include <string>

#include "common/fdio.h"

namespace i2m::inspect {

struct RegularFile {
  UniqueFd fd;
  int64_t size = 0;
};

// Opens `path` for reading. Throws IoError when it cannot be opened or is
// not a regular file; a FIFO is refused without waiting for a writer, before
// the open and, should one take the name's place meanwhile, after it.
RegularFile open_regular_file(const std::string& path);

}  // namespace i2m::inspect
