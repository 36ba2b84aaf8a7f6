// What both floors do with their output, as a conversion does: write it under
// a temporary name beside OUTPUT, flush it, rename it over OUTPUT and flush
// the folder; and how they end when a call fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace i2m::bench {

[[noreturn]] inline void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

// A new file beside `output`; `temp` gets its name.
inline int create_beside(const std::string& output, std::string& temp) {
  temp = output + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) die(temp.c_str());
  return fd;
}

// Flushes and closes `fd`, renames `temp` over `output` and flushes the folder.
inline void put_in_place(int fd, const std::string& temp, const std::string& output) {
  if (fsync(fd) != 0) die("fsync");
  if (close(fd) != 0) die("close");
  if (rename(temp.c_str(), output.c_str()) != 0) die("rename");
  const auto slash = output.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : output.substr(0, slash + 1);
  const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0) die("open directory");
  if (fsync(d) != 0) die("fsync directory");
  close(d);
}

}  // namespace i2m::bench
