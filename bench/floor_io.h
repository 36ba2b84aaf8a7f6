// What the benchmark's floor programs share: failing loudly, and writing a
// given number of bytes from one buffer, going round it as often as needed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

[[noreturn]] inline void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

inline void write_cycling(int fd, const char* buf, std::size_t size, unsigned long long out_bytes) {
  for (unsigned long long done = 0; done < out_bytes;) {
    const std::size_t at = static_cast<std::size_t>(done % size);
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(out_bytes - done, size - at));
    const ssize_t w = write(fd, buf + at, n);
    if (w <= 0) die("write");
    done += static_cast<unsigned long long>(w);
  }
}
