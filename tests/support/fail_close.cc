// Preloaded into a run under test (LD_PRELOAD) to make one close() fail the
// way a file system that defers its errors does (NFS, quotas): the descriptor
// is closed, but the call returns EIO. It fails only for a regular file open
// for writing whose size is the byte count in I2M_FAIL_CLOSE_SIZE, so a run
// can be made to lose one output whatever name that output is written under.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_the_file(int fd) {
  const char* size = std::getenv("I2M_FAIL_CLOSE_SIZE");
  if (size == nullptr) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
  return st.st_size == std::strtoll(size, nullptr, 10);
}

}  // namespace

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close real_close = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  const bool fail = is_the_file(fd);
  const int rc = real_close(fd);
  if (rc != 0 || !fail) return rc;
  errno = EIO;
  return -1;
}
