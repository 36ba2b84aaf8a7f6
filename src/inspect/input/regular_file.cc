#include "inspect/input/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/failure.h"

namespace i2m::inspect {

RegularFile open_regular_file(const std::string& path) {
  // Looked at before the open, which has effects of its own on some devices.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw IoError::from_errno(path, "cannot open for reading", errno);
  if (!S_ISREG(st.st_mode)) throw IoError(path, "not a regular file");
  // The name may have changed hands since: a FIFO put there would hold a
  // blocking open until a writer came.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError::from_errno(path, "cannot open for reading", errno);
  RegularFile f{UniqueFd(fd), 0};
  if (::fstat(f.fd.get(), &st) != 0) throw IoError::from_errno(path, "cannot stat", errno);
  if (!S_ISREG(st.st_mode)) throw IoError(path, "not a regular file");
  f.size = st.st_size;
  return f;
}

}  // namespace i2m::inspect
