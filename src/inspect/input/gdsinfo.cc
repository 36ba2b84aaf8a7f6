#include "inspect/input/gdsinfo.h"

#include <cstddef>

#include "common/fdio.h"
#include "format/layout_error.h"
#include "inspect/input/regular_file.h"

namespace i2m::inspect {

namespace {

// A grid description file has a few dozen short lines; this bounds what is
// read from a file that is not one.
constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

}  // namespace

GridInfo read_gdsinfo(const std::string& path) {
  OpenedInput f = open_regular_file(path);
  if (f.status.st_size > static_cast<int64_t>(kMaxBytes))
    throw LayoutError(path, "too large to be a grid description file");
  std::string text(static_cast<std::size_t>(f.status.st_size), '\0');
  text.resize(read_up_to(f.fd.get(), text.data(), text.size(), path));
  close_checked(f.fd, path);
  return parse_gdsinfo(text, path);
}

}  // namespace i2m::inspect
