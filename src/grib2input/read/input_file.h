// Opening a GRIB file that is read twice (headers first, then values),
// without ever blocking on what the path names.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "common/fdio.h"

namespace i2m::grib {

struct InputFile {
  std::string path;
  UniqueFd fd;
  struct stat status {};  // when opened, to notice a change before the end
};

// Opens `path` without blocking and takes a regular file as it is. A FIFO,
// such as <(zcat a.grb.gz), is read once into an unnamed temporary file; a
// writer that sends nothing for 60 s ends the run. Throws IoError for a path
// that is neither (a device would be read for ever), that cannot be opened
// or read, or whose copy cannot be written.
InputFile open_input(const std::string& path);

// A stream over the whole file, from its first byte, for one reading in a
// decoding child; the caller closes it. Throws IoError.
std::FILE* read_from_start(const InputFile& f);

// Throws IoError when the file has changed since it was opened: the two
// readings would not agree.
void check_unchanged(const InputFile& f);

}  // namespace i2m::grib
