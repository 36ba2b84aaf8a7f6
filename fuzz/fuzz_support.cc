#include "fuzz_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace i2m::fuzz {

int memory_file(const uint8_t* data, std::size_t size) {
  int fd = memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  lseek(fd, 0, SEEK_SET);
  return fd;
}

void enter_scratch_dir() {
  static bool done = false;
  if (done) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/i2m-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  done = true;
}

void put_file(const std::string& path, const uint8_t* data, std::size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0) std::abort();
}

void check_report(const std::string& report, const std::string& prefix) {
  if (report.compare(0, prefix.size(), prefix) != 0) std::abort();
  for (unsigned char c : report)
    if (c < 0x20 || c == 0x7f) std::abort();
}

}  // namespace i2m::fuzz
