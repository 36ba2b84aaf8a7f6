#include "grib2input/read/table_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/failure.h"

namespace i2m::grib {

namespace fs = std::filesystem;

namespace {

bool is_name(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The installed tables relative to the running program, else the source
// tree's. I2M_TABLES_FROM_BIN and I2M_SOURCE_TABLES come from CMake.
fs::path tables_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path() / I2M_TABLES_FROM_BIN;
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
  }
  return I2M_SOURCE_TABLES;
}

std::string known_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".table") names.push_back(it->path().stem().string());
  std::sort(names.begin(), names.end());
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "none" : s;
}

}  // namespace

std::string table_file(const std::string& arg) {
  if (!is_name(arg)) return arg;
  const fs::path dir = tables_dir();
  fs::path file = dir / (arg + ".table");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw UsageError("--table " + arg + ": no shipped table of that name in " + dir.string() +
                     " (there are: " + known_names(dir) + "); give a path for a table of your own");
  return file.string();
}

}  // namespace i2m::grib
