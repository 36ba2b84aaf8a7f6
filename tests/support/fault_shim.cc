// Preloaded into a program under test (LD_PRELOAD) to make a fault happen at
// an exact point of its run. The environment says where and what:
//   I2M_FAULT_CALL    write, pwrite, read, preadv, fsync, rename, unlink, or
//                     open (only opens that may create a file count)
//   I2M_FAULT_AT      which matching call, from 1
//   I2M_FAULT_FILE    only calls on this file count (read, preadv, write,
//                     pwrite);
//                     without it, calls on any regular file but the standard
//                     three
// and, just before that call is carried out, one of
//   I2M_FAULT_SIGNAL  raise this signal number
//   I2M_FAULT_REWRITE write the first byte of this file back in place
//   I2M_FAULT_HIDE    the same, then put the file's times back, as a copy
//                     that keeps times does: only its change time shows it
//   I2M_FAULT_GROW    append four bytes to this file
//   I2M_FAULT_LINK    make the path the open is about to create a symlink to
//                     this file, as a program racing for the name would
// or, instead of the call,
//   I2M_FAULT_ERRNO   fail with this errno value (rename, unlink, fsync)
// Apart from those, I2M_FAIL_CLOSE_SIZE makes close() of a regular file open
// for writing whose size is that byte count close it but report EIO, the way
// a file system that defers its errors does (NFS, quotas), whatever name the
// file is written under; and I2M_FAULT_FIFO replaces the file of that name by
// a FIFO just before the program opens it, as a program swapping the name
// between a look and the open would. An open of it that could block (without
// O_NONBLOCK; nothing ever writes to the FIFO) ends the program at once with
// status 97 and a line that says so, instead of holding the test.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

using OpenFn = int (*)(const char*, int, ...);

enum class Change { kRewrite, kHide, kGrow };

void change(const char* path, Change how) {
  const int fd = next<OpenFn>("open")(path, O_RDWR);
  if (fd < 0) return;
  const auto real_write = next<WriteFn>("write");
  struct stat before;
  const bool known = fstat(fd, &before) == 0;
  if (how == Change::kGrow) {
    lseek(fd, 0, SEEK_END);
    real_write(fd, "\0\0\0\0", 4);
  } else {
    char c;
    if (pread(fd, &c, 1, 0) == 1) next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, &c, 1, 0);
  }
  if (how == Change::kHide && known) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    futimens(fd, times);
  }
  close(fd);
}

// Called before each candidate call; acts at the chosen one. Returns true
// when the call is to fail instead, with errno set.
bool maybe_fault(const char* call, bool matches, const char* path = nullptr) {
  static int seen = 0;
  if (!is_call(call) || !matches) return false;
  const char* at = std::getenv("I2M_FAULT_AT");
  if (++seen != (at != nullptr ? std::atoi(at) : 1)) return false;
  const int saved = errno;
  if (const char* s = std::getenv("I2M_FAULT_SIGNAL")) raise(std::atoi(s));
  if (const char* p = std::getenv("I2M_FAULT_REWRITE")) change(p, Change::kRewrite);
  if (const char* p = std::getenv("I2M_FAULT_HIDE")) change(p, Change::kHide);
  if (const char* p = std::getenv("I2M_FAULT_GROW")) change(p, Change::kGrow);
  if (const char* p = std::getenv("I2M_FAULT_LINK"); p != nullptr && path != nullptr) symlink(p, path);
  if (const char* e = std::getenv("I2M_FAULT_ERRNO")) {
    errno = std::atoi(e);
    return true;
  }
  errno = saved;
  return false;
}

void swap_in_fifo(const char* path, int flags) {
  const char* at = std::getenv("I2M_FAULT_FIFO");
  if (at == nullptr || std::strcmp(at, path) != 0) return;
  next<int (*)(const char*)>("unlink")(path);
  mkfifo(path, 0600);
  if ((flags & O_NONBLOCK) == 0) {
    static const char kLine[] = "fault_shim: a blocking open of a FIFO\n";
    (void)!next<WriteFn>("write")(2, kLine, sizeof kLine - 1);
    _exit(97);
  }
}

int open_with(const char* name, const char* path, int flags, va_list ap) {
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  const mode_t mode = creates ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  swap_in_fifo(path, flags);
  maybe_fault("open", creates, path);
  return next<OpenFn>(name)(path, flags, mode);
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

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  maybe_fault("pwrite", counts(fd));
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  maybe_fault("pwrite", counts(fd));
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, buf, n, offset);
}

ssize_t read(int fd, void* buf, size_t n) {
  maybe_fault("read", counts(fd));
  return next<ReadFn>("read")(fd, buf, n);
}

ssize_t preadv(int fd, const struct iovec* iov, int count, off_t offset) {
  maybe_fault("preadv", counts(fd));
  return next<ssize_t (*)(int, const struct iovec*, int, off_t)>("preadv")(fd, iov, count, offset);
}

ssize_t preadv64(int fd, const struct iovec* iov, int count, off_t offset) {
  maybe_fault("preadv", counts(fd));
  return next<ssize_t (*)(int, const struct iovec*, int, off_t)>("preadv64")(fd, iov, count, offset);
}

int fsync(int fd) {
  if (maybe_fault("fsync", true)) return -1;
  return next<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
  if (maybe_fault("rename", true)) return -1;
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
  if (maybe_fault("unlink", true)) return -1;
  return next<int (*)(const char*)>("unlink")(path);
}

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

int close(int fd) {
  const bool fail = fails_at_close(fd);
  const int rc = next<int (*)(int)>("close")(fd);
  if (rc != 0 || !fail) return rc;
  errno = EIO;
  return -1;
}

}  // extern "C"
