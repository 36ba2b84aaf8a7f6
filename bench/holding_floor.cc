// The least a conversion that holds every field and keeps the earlier output
// until the new one is complete can cost: read the whole input file with
// read(2) into one fresh anonymous mapping of its size, write a given number
// of bytes from it with write(2) into a new file beside OUTPUT, flush it,
// rename it over OUTPUT and flush the directory; nothing else.
//   holding_floor [--ordinary-pages] INPUT OUTPUT OUTPUT_BYTES
// The mapping is advised to use transparent huge pages, as the work arrays
// are. --ordinary-pages leaves that advice out, as most programs' memory
// does: the benchmark runs that form before each timed run to leave memory
// as a preceding job in operations would.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_output.h"
#include "helper_cli/helper_cli.h"

namespace {

using i2m::bench::die;

constexpr const char* kUsage =
    "usage: holding_floor [--ordinary-pages] INPUT OUTPUT OUTPUT_BYTES\n"
    "Reads all of INPUT into one fresh mapping (with transparent huge pages unless told\n"
    "otherwise) and writes OUTPUT_BYTES bytes of it into a new file beside OUTPUT, then\n"
    "flushes it, renames it over OUTPUT and flushes the folder: the least a conversion\n"
    "that holds every field and keeps the earlier output until the new one is complete\n"
    "can cost.\n";

// Writes out_bytes from buf, going round it again when it holds fewer.
void write_cycling(int fd, const char* buf, size_t size, unsigned long long out_bytes) {
  for (unsigned long long done = 0; done < out_bytes;) {
    const size_t at = static_cast<size_t>(done % size);
    const size_t n = static_cast<size_t>(std::min<unsigned long long>(out_bytes - done, size - at));
    const ssize_t w = write(fd, buf + at, n);
    if (w <= 0) die("write");
    done += static_cast<unsigned long long>(w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "holding_floor", kUsage)) return *status;
  const bool ordinary = argc > 1 && std::strcmp(argv[1], "--ordinary-pages") == 0;
  if (argc != 4 + ordinary) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char** arg = argv + 1 + ordinary;
  const std::string output = arg[1];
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
  if (!ordinary) madvise(buf, size, MADV_HUGEPAGE);
  for (size_t done = 0; done < size;) {
    const ssize_t r = read(in, buf + done, size - done);
    if (r < 0) die("read");
    if (r == 0) {
      std::fprintf(stderr, "%s: shrank while read\n", arg[0]);
      return 2;
    }
    done += static_cast<size_t>(r);
  }
  close(in);

  std::string temp;
  const int out = i2m::bench::create_beside(output, temp);
  write_cycling(out, buf, size, out_bytes);
  i2m::bench::put_in_place(out, temp, output);
  return 0;
}
