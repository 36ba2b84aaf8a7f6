#include "inspect/options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace i2m::inspect {

const char* const kUsage =
    "Usage: inspect_work_file [OPTION]... WORK_FILE [GDSINFO_FILE]\n"
    "Check a model work file against its grid description file and show what it holds.\n"
    "\n"
    "GDSINFO_FILE defaults to WORK_FILE.gdsinfo. Without an option, prints a summary of\n"
    "the grid and one line per record: record number, field, level (hPa) or surface\n"
    "slot, unit, minimum, maximum and mean of the values that are neither -99999.0 nor\n"
    "NaN, and the counts of -99999.0, of NaN and, for the soil slots 5 to 12, of 0.0.\n"
    "\n"
    "  -c, --check              check the files only; print nothing when they match\n"
    "  -p, --point=I,J          print the vertical profiles of the 3D fields and the\n"
    "                           surface values at grid point (I, J), from 1; J = 1 is\n"
    "                           the southern row\n"
    "  -l, --latlon=LAT,LON     the same at the grid point nearest to LAT degrees north,\n"
    "                           LON degrees east (latitude/longitude grids only)\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the files match (and the report was printed)\n"
    "  1  usage error or invalid request: an unknown option, a malformed value, a point\n"
    "     outside the grid\n"
    "  2  a file cannot be read, the grid description file does not parse, or the\n"
    "     work file's size does not match it\n";

namespace {

template <typename T>
std::optional<std::pair<T, T>> parse_pair(std::string_view s) {
  std::size_t comma = s.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  T a{}, b{};
  auto first = std::from_chars(s.data(), s.data() + comma, a);
  auto second = std::from_chars(s.data() + comma + 1, s.data() + s.size(), b);
  if (first.ec != std::errc() || first.ptr != s.data() + comma || second.ec != std::errc() ||
      second.ptr != s.data() + s.size())
    return std::nullopt;
  return std::pair<T, T>{a, b};
}

GridPoint parse_point(std::string_view s) {
  auto p = parse_pair<int32_t>(s);
  if (!p || p->first < 1 || p->second < 1)
    throw UsageError("--point needs I,J: two grid indices from 1, not '" + std::string(s) + "'");
  return GridPoint{p->first, p->second};
}

std::pair<double, double> parse_latlon(std::string_view s) {
  auto p = parse_pair<double>(s);
  if (!p || !(std::fabs(p->first) <= 90.0) || !std::isfinite(p->second))
    throw UsageError("--latlon needs LAT,LON in degrees, LAT from -90 to 90, not '" + std::string(s) + "'");
  return *p;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> files;
  for (std::size_t n = 0; n < args.size(); ++n) {
    const std::string& a = args[n];
    // The value of an option: after '=' in the long form, attached or the
    // next argument in the short form.
    auto value = [&](std::string_view long_name, std::string_view short_name) -> std::optional<std::string> {
      std::string_view v(a);
      if (v.starts_with(long_name)) {
        v.remove_prefix(long_name.size());
        if (v.starts_with('=')) return std::string(v.substr(1));
        if (!v.empty()) return std::nullopt;
      } else if (v.starts_with(short_name)) {
        v.remove_prefix(short_name.size());
        if (!v.empty()) return std::string(v);
      } else {
        return std::nullopt;
      }
      if (n + 1 == args.size()) throw UsageError("option '" + a + "' needs a value");
      return args[++n];
    };
    if (a == "--") {
      files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(n) + 1, args.end());
      break;
    }
    if (a == "-h" || a == "--help") {
      o.help = true;
      return o;
    }
    if (a == "--version") {
      o.version = true;
      return o;
    }
    if (a == "-c" || a == "--check") {
      o.check_only = true;
    } else if (auto v = value("--point", "-p")) {
      o.point = parse_point(*v);
    } else if (auto v = value("--latlon", "-l")) {
      o.latlon = parse_latlon(*v);
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) throw UsageError("no work file given");
  if (files.size() > 2) throw UsageError("too many files: '" + files[2] + "'");
  if (o.point && o.latlon) throw UsageError("--point and --latlon cannot be combined");
  if (o.check_only && (o.point || o.latlon)) throw UsageError("--check prints nothing; it takes no point");
  o.work_path = files[0];
  o.gds_path = files.size() == 2 ? files[1] : files[0] + ".gdsinfo";
  return o;
}

}  // namespace i2m::inspect
