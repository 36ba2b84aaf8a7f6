#include "grib2input/read/input_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/open_nonblocking.h"

namespace i2m::grib {

namespace {

// The longest a FIFO's writer may stay silent.
constexpr int kSilentSeconds = 60;
constexpr std::size_t kCopyChunk = 1 << 20;

// A FIFO is copied; a device would be read for ever.
std::string refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return "";
  const char* what = S_ISDIR(st.st_mode)                          ? "is a directory"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "is a device"
                                                                  : "is not a regular file";
  return std::string(what) + ", not a GRIB file";
}

UniqueFd unnamed_temporary(const std::string& path) {
  const char* dir = std::getenv("TMPDIR");
  std::string where = dir && *dir ? dir : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) throw IoError::from_errno(path, "cannot make a temporary copy of the FIFO in " + where, errno);
  return UniqueFd(fd);
}

// The FIFO's bytes in an unnamed file, read without blocking so that a
// silent writer cannot hold the run.
UniqueFd copy_fifo(const std::string& path, int fifo) {
  UniqueFd copy = unnamed_temporary(path);
  std::vector<char> buf(kCopyChunk);
  for (;;) {
    ssize_t n = ::read(fifo, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fifo, POLLIN, 0};
      int r = ::poll(&p, 1, kSilentSeconds * 1000);
      if (r < 0 && errno != EINTR) throw IoError::from_errno(path, "cannot wait for data", errno);
      if (r == 0) throw IoError(path, "no data came for " + std::to_string(kSilentSeconds) + " s");
      continue;
    }
    if (n < 0) throw IoError::from_errno(path, "read failed", errno);
    if (n == 0) break;
    write_all(copy.get(), buf.data(), static_cast<std::size_t>(n), path + " (its temporary copy)");
  }
  return copy;
}

}  // namespace

InputFile open_input(const std::string& path) {
  OpenedInput in = open_nonblocking(
      path, {.refusal = refusal, .look_before_open = true, .status_failure = "cannot read its status"});
  InputFile f{path, std::move(in.fd), in.status};
  if (S_ISFIFO(f.status.st_mode)) {
    f.fd = copy_fifo(path, f.fd.get());
    if (::fstat(f.fd.get(), &f.status) != 0) throw IoError::from_errno(path, "cannot read its status", errno);
  }
  return f;
}

std::FILE* read_from_start(const InputFile& f) {
  if (::lseek(f.fd.get(), 0, SEEK_SET) != 0)
    throw IoError::from_errno(f.path, "cannot read from its start", errno);
  UniqueFd copy(::fcntl(f.fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.is_open()) throw IoError::from_errno(f.path, "cannot read", errno);
  std::FILE* s = ::fdopen(copy.get(), "rb");
  if (!s) throw IoError::from_errno(f.path, "cannot read", errno);
  copy.release();
  return s;
}

std::optional<UniqueFd> reopen(const InputFile& f) {
  std::string link = "/proc/self/fd/" + std::to_string(f.fd.get());
  int fd;
  do fd = ::open(link.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  UniqueFd own(fd);
  // The same file still, not whatever the link might show instead.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != f.status.st_dev || st.st_ino != f.status.st_ino)
    return std::nullopt;
  return own;
}

std::FILE* read_from(const InputFile& f, UniqueFd fd, int64_t offset) {
  if (::lseek(fd.get(), offset, SEEK_SET) != offset) throw IoError::from_errno(f.path, "cannot read", errno);
  std::FILE* s = ::fdopen(fd.get(), "rb");
  if (!s) throw IoError::from_errno(f.path, "cannot read", errno);
  fd.release();
  return s;
}

void check_unchanged(const InputFile& f) {
  struct stat now {};
  if (::fstat(f.fd.get(), &now) != 0) throw IoError::from_errno(f.path, "cannot read its status", errno);
  const struct stat& was = f.status;
  if (now.st_size != was.st_size || now.st_mtim.tv_sec != was.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != was.st_mtim.tv_nsec || now.st_ctim.tv_sec != was.st_ctim.tv_sec ||
      now.st_ctim.tv_nsec != was.st_ctim.tv_nsec)
    throw IoError(f.path, "changed while it was being read");
}

}  // namespace i2m::grib
