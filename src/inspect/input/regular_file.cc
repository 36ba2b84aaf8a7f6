#include "inspect/input/regular_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "common/failure.h"

namespace i2m::inspect {

RegularFile open_regular_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw IoError::from_errno(path, "cannot open for reading", errno);
  if (!S_ISREG(st.st_mode)) throw IoError(path, "not a regular file");
  RegularFile f{open_for_reading(path), 0};
  // The name may have changed hands between the two looks.
  if (::fstat(f.fd.get(), &st) != 0) throw IoError::from_errno(path, "cannot stat", errno);
  if (!S_ISREG(st.st_mode)) throw IoError(path, "not a regular file");
  f.size = st.st_size;
  return f;
}

}  // namespace i2m::inspect
