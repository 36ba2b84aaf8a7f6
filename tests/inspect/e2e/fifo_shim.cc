// Preloaded into inspect_work_file (LD_PRELOAD) to race it for a name: just
// before the program opens the file I2M_FIFO_AT, the file is replaced by a
// FIFO, as a program swapping the name between a look and the open would. An
// open of it that could block (without O_NONBLOCK; nothing ever writes to the
// FIFO) ends the program at once with status 97 and a line that says so,
// instead of holding the test.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using OpenFn = int (*)(const char*, int, ...);

void race(const char* path, int flags) {
  const char* at = std::getenv("I2M_FIFO_AT");
  if (at == nullptr || std::strcmp(at, path) != 0) return;
  ::unlink(path);
  ::mkfifo(path, 0600);
  if ((flags & O_NONBLOCK) == 0) {
    static const char kLine[] = "fifo_shim: a blocking open of a FIFO\n";
    (void)!::write(2, kLine, sizeof kLine - 1);
    ::_exit(97);
  }
}

int open_with(const char* name, const char* path, int flags, va_list ap) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  race(path, flags);
  return reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name))(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_with("open", path, flags, ap);
  va_end(ap);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = open_with("open64", path, flags, ap);
  va_end(ap);
  return fd;
}

}  // extern "C"
