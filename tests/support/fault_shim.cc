// Preloaded into a program under test (LD_PRELOAD) to make a fault happen at
// an exact point of its run. The environment says where and what:
//   I2M_FAULT_CALL    write, read, fsync or rename
//   I2M_FAULT_AT      which matching call, from 1
//   I2M_FAULT_FILE    only calls on this file count (read, write); without
//                     it, calls on any regular file but the standard three
// and, just before that call is carried out, one of
//   I2M_FAULT_SIGNAL  raise this signal number
//   I2M_FAULT_REWRITE write the first byte of this file back in place
//   I2M_FAULT_GROW    append four bytes to this file
// Apart from those, I2M_FAIL_CLOSE_SIZE makes close() of a regular file open
// for writing whose size is that byte count close it but report EIO, the way
// a file system that defers its errors does (NFS, quotas), whatever name the
// file is written under.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using ReadFn = ssize_t (*)(int, void*, size_t);

bool is_call(const char* call) {
  const char* c = std::getenv("I2M_FAULT_CALL");
  return c != nullptr && std::strcmp(c, call) == 0;
}

bool counts(int fd) {
  struct stat st;
  if (fd <= 2 || fstat(fd, &st) != 0) return false;
  const char* file = std::getenv("I2M_FAULT_FILE");
  if (file == nullptr) return S_ISREG(st.st_mode);
  struct stat want;
  return stat(file, &want) == 0 && want.st_ino == st.st_ino && want.st_dev == st.st_dev;
}

void change(const char* path, bool grow) {
  const int fd = open(path, O_RDWR);
  if (fd < 0) return;
  const auto real_write = next<WriteFn>("write");
  if (grow) {
    lseek(fd, 0, SEEK_END);
    real_write(fd, "\0\0\0\0", 4);
  } else {
    char c;
    if (pread(fd, &c, 1, 0) == 1) pwrite(fd, &c, 1, 0);
  }
  close(fd);
}

// Called before each candidate call; acts at the chosen one.
void maybe_fault(const char* call, bool matches) {
  static int seen = 0;
  if (!is_call(call) || !matches) return;
  const char* at = std::getenv("I2M_FAULT_AT");
  if (++seen != (at != nullptr ? std::atoi(at) : 1)) return;
  const int saved = errno;
  if (const char* s = std::getenv("I2M_FAULT_SIGNAL")) raise(std::atoi(s));
  if (const char* p = std::getenv("I2M_FAULT_REWRITE")) change(p, false);
  if (const char* p = std::getenv("I2M_FAULT_GROW")) change(p, true);
  errno = saved;
}

bool fails_at_close(int fd) {
  const char* size = std::getenv("I2M_FAIL_CLOSE_SIZE");
  if (size == nullptr) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
  return st.st_size == std::strtoll(size, nullptr, 10);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  maybe_fault("write", counts(fd));
  return next<WriteFn>("write")(fd, buf, n);
}

ssize_t read(int fd, void* buf, size_t n) {
  maybe_fault("read", counts(fd));
  return next<ReadFn>("read")(fd, buf, n);
}

int fsync(int fd) {
  maybe_fault("fsync", true);
  return next<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
  maybe_fault("rename", true);
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int close(int fd) {
  const bool fail = fails_at_close(fd);
  const int rc = next<int (*)(int)>("close")(fd);
  if (rc != 0 || !fail) return rc;
  errno = EIO;
  return -1;
}

}  // extern "C"
