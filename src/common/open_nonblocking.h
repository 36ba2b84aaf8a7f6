// Opening an input by its name without ever waiting on what the name holds:
// a FIFO without a writer would hold a plain open, a device could be read for
// ever. Each program says which kinds of file it reads and how its refusals
// read, so that its messages stay its own.
#pragma once

#include <string>
#include <sys/stat.h>

#include "common/fdio.h"

namespace i2m {

struct OpenedInput {
  UniqueFd fd;
  struct stat status {};  // of the open descriptor
};

struct InputKinds {
  // What the IoError says of a file like `st` when the program does not read
  // its kind; empty when it does.
  std::string (*refusal)(const struct stat& st);
  // Whether the name is looked at before the open as well: opening some
  // devices has effects of its own. What was opened is looked at in any
  // case, since the name may have changed hands meanwhile.
  bool look_before_open = false;
  // What the IoError says when the status of the open descriptor cannot be
  // read.
  const char* status_failure = "cannot open for reading";
};

// Opens `path` for reading without blocking and keeps it only if `kinds`
// takes what it is. The descriptor stays non-blocking only for a FIFO, whose
// reader must wait for data itself; reads of anything else never wait, and
// the flag would only mislead a later reader. Throws IoError naming the file.
OpenedInput open_nonblocking(const std::string& path, const InputKinds& kinds);

// Opens `path` for reading without waiting for anything: a FIFO, a device or
// a socket is refused (IoError "not a regular file") instead of blocking the
// open or the reads. A directory opens and fails at its first read.
UniqueFd open_regular_for_reading(const std::string& path);

}  // namespace i2m
