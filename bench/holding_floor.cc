// The least a conversion that holds every field can cost: read the whole
// input file with read(2) into one fresh anonymous mapping of its size and
// write a given number of bytes from it with write(2), nothing else.
//   holding_floor [--huge-pages] INPUT OUTPUT OUTPUT_BYTES
// --huge-pages advises transparent huge pages for the mapping. Without it the
// mapping uses ordinary pages, as most programs' memory does; the benchmark
// runs that form before each timed run to leave memory as a preceding job in
// operations would.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_io.h"
#include "helper_cli/helper_cli.h"

namespace {

constexpr const char* kUsage =
    "usage: holding_floor [--huge-pages] INPUT OUTPUT OUTPUT_BYTES\n"
    "Reads all of INPUT into one fresh mapping (with transparent huge pages when asked)\n"
    "and writes OUTPUT_BYTES bytes of it to OUTPUT: the least a conversion that holds\n"
    "every field can cost.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "holding_floor", kUsage)) return *status;
  const bool huge = argc > 1 && std::strcmp(argv[1], "--huge-pages") == 0;
  if (argc != 4 + huge) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char** arg = argv + 1 + huge;
  const unsigned long long out_bytes = std::stoull(arg[2]);
  int in = open(arg[0], O_RDONLY);
  if (in < 0) die(arg[0]);
  struct stat st;
  if (fstat(in, &st) != 0) die("fstat");
  const size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    std::fprintf(stderr, "%s: empty\n", arg[0]);
    return 2;
  }
  char* buf =
      static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (buf == MAP_FAILED) die("mmap");
  if (huge) madvise(buf, size, MADV_HUGEPAGE);
  for (size_t done = 0; done < size;) {
    ssize_t r = read(in, buf + done, size - done);
    if (r < 0) die("read");
    if (r == 0) {
      std::fprintf(stderr, "%s: shrank while read\n", arg[0]);
      return 2;
    }
    done += static_cast<size_t>(r);
  }
  close(in);
  int out = open(arg[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) die(arg[1]);
  // More bytes than the input holds go round it again.
  write_cycling(out, buf, size, out_bytes);
  if (close(out) != 0) die("close");
  return 0;
}
