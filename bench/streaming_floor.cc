// The least a conversion that streams can cost: read the whole input field
// file record by record with read(2) into one buffer, write a given number of
// bytes of the payloads from that buffer with write(2) into a new file beside
// OUTPUT, flush it, rename it over OUTPUT and flush the folder; nothing else.
//   streaming_floor INPUT OUTPUT OUTPUT_BYTES
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/byteorder.h"
#include "floor_output.h"
#include "helper_cli/helper_cli.h"

namespace {

using i2m::bench::die;

constexpr const char* kUsage =
    "usage: streaming_floor INPUT OUTPUT OUTPUT_BYTES\n"
    "Reads the framed records of INPUT one at a time into one buffer and writes the first\n"
    "OUTPUT_BYTES bytes of their payloads from it into a new file beside OUTPUT, then\n"
    "flushes it, renames it over OUTPUT and flushes the folder: the least a conversion\n"
    "that streams and keeps the earlier output until the new one is complete can cost.\n";

// Reads exactly n bytes; false at the end of the file before any.
bool read_exactly(int fd, void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  for (size_t done = 0; done < n;) {
    const ssize_t r = read(fd, p + done, n - done);
    if (r < 0) die("read");
    if (r == 0) {
      if (done == 0) return false;
      std::fputs("streaming_floor: the input ends inside a record\n", stderr);
      std::exit(2);
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

void write_all(int fd, const unsigned char* p, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(fd, p + done, n - done);
    if (w <= 0) die("write");
    done += static_cast<size_t>(w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "streaming_floor", kUsage)) return *status;
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string output = argv[2];
  const unsigned long long out_bytes = std::stoull(argv[3]);
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) die(argv[1]);
  std::string temp;
  const int out = i2m::bench::create_beside(output, temp);

  std::vector<unsigned char> record;
  unsigned long long written = 0;
  unsigned char word[4];
  while (read_exactly(in, word, 4)) {
    const uint32_t length = i2m::load_be32(word);
    const size_t framed = size_t{length} + 4;  // the payload and the trailing length
    if (record.size() < framed) record.resize(framed);
    read_exactly(in, record.data(), framed);
    const size_t n = static_cast<size_t>(std::min<unsigned long long>(length, out_bytes - written));
    write_all(out, record.data(), n);
    written += n;
  }
  close(in);
  if (written < out_bytes) {
    std::fputs("streaming_floor: the input holds fewer payload bytes than OUTPUT_BYTES\n", stderr);
    return 2;
  }
  i2m::bench::put_in_place(out, temp, output);
  return 0;
}
