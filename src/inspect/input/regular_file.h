// Opening the tool's input files: only regular files, whose size is known.
#pragma once

#include <string>

#include "common/open_nonblocking.h"

namespace i2m::inspect {

// Opens `path` for reading. Throws IoError when it cannot be opened or is
// not a regular file; a FIFO is refused without waiting for a writer, before
// the open and, should one take the name's place meanwhile, after it.
OpenedInput open_regular_file(const std::string& path);

}  // namespace i2m::inspect
