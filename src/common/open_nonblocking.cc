#include "common/open_nonblocking.h"

#include <cerrno>
#include <fcntl.h>

#include "common/failure.h"

namespace i2m {

namespace {

void refuse_kind(const std::string& path, const struct stat& st, const InputKinds& kinds) {
  if (std::string words = kinds.refusal(st); !words.empty()) throw IoError(path, words);
}

std::string regular_or_directory(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? "" : "not a regular file";
}

}  // namespace

OpenedInput open_nonblocking(const std::string& path, const InputKinds& kinds) {
  // A NUL would silently cut the name the system opens.
  if (path.find('\0') != std::string::npos) throw IoError(path, "file name holds a NUL character");
  OpenedInput in;
  if (kinds.look_before_open) {
    if (::stat(path.c_str(), &in.status) != 0)
      throw IoError::from_errno(path, "cannot open for reading", errno);
    refuse_kind(path, in.status, kinds);
  }
  int fd;
  // O_NONBLOCK: the open of a FIFO without a writer returns at once.
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError::from_errno(path, "cannot open for reading", errno);
  in.fd = UniqueFd(fd);
  if (::fstat(fd, &in.status) != 0) throw IoError::from_errno(path, kinds.status_failure, errno);
  refuse_kind(path, in.status, kinds);
  if (!S_ISFIFO(in.status.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
      throw IoError::from_errno(path, "cannot open for reading", errno);
  }
  return in;
}

UniqueFd open_regular_for_reading(const std::string& path) {
  return open_nonblocking(path, {regular_or_directory}).fd;
}

}  // namespace i2m
