// The floor a conversion is measured against: read an input field file
// record by record with read(2) and write a given number of bytes with
// write(2), nothing else.
//   copy_floor INPUT RECORD_BYTES OUTPUT OUTPUT_BYTES
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "floor_io.h"
#include "helper_cli/helper_cli.h"

namespace {

constexpr const char* kUsage =
    "usage: copy_floor INPUT RECORD_BYTES OUTPUT OUTPUT_BYTES\n"
    "Reads INPUT in pieces of RECORD_BYTES and writes OUTPUT_BYTES bytes to OUTPUT: the\n"
    "floor the benchmark measures a conversion against.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "copy_floor", kUsage)) return *status;
  if (argc != 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const size_t record = std::stoull(argv[2]);
  const unsigned long long out_bytes = std::stoull(argv[4]);
  char* buf =
      static_cast<char*>(mmap(nullptr, record, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (buf == MAP_FAILED) die("mmap");
  int in = open(argv[1], O_RDONLY);
  if (in < 0) die(argv[1]);
  for (;;) {
    ssize_t r = read(in, buf, record);
    if (r < 0) die("read");
    if (r == 0) break;
  }
  close(in);
  int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) die(argv[3]);
  write_cycling(out, buf, record, out_bytes);
  if (close(out) != 0) die("close");
  return 0;
}
