#include "inspect/driver/options.h"

#include <charconv>
#include <cmath>
#include <getopt.h>
#include <string_view>
#include <system_error>

#include "common/failure.h"
#include "format/chain_names.h"

namespace i2m::inspect {

const char* const kUsage =
    "Usage: inspect_work_file [OPTION]... WORK_FILE [GDSINFO_FILE]\n"
    "  or:  inspect_work_file --compare [--tolerance=LIMIT]... [--json] WORK_A WORK_B\n"
    "Check a model work file against its grid description file and show what it holds,\n"
    "or compare two work files.\n"
    "\n"
    "GDSINFO_FILE defaults to WORK_FILE.gdsinfo. Checks the layout of both files, the\n"
    "grid and the level pressures, every record against the bounds of its field,\n"
    "not-a-number and missing points, the heights and layer thicknesses against the\n"
    "temperatures point by point and in each layer's median, each level's medians of\n"
    "temperature, height and wind speed against its neighbours', each level's wind\n"
    "against the geostrophic wind of its heights, and the humidity against\n"
    "saturation. Without an option, prints a summary of the grid, one line per\n"
    "record (record number, field, level (hPa) or surface slot, unit, minimum, maximum\n"
    "and mean of the values that are neither -99999.0 nor NaN, and the counts of\n"
    "-99999.0, of NaN and, for the soil slots 5 to 12, of 0.0) and the checks that fail.\n"
    "\n"
    "  -c, --check              only the checks: one line per failing check, the most\n"
    "                           serious first; nothing when all pass\n"
    "  -j, --json               the summary, the records and every check (or, with\n"
    "                           --compare, the comparison) as one JSON document\n"
    "  -p, --point=I,J          print the vertical profiles of the 3D fields and the\n"
    "                           surface values at grid point (I, J), from 1; J = 1 is\n"
    "                           the southern row\n"
    "  -l, --latlon=LAT,LON     the same at the grid point nearest to LAT degrees north,\n"
    "                           LON degrees east (latitude/longitude grids only)\n"
    "      --compare            compare WORK_A and WORK_B, each with the grid\n"
    "                           description file beside it: a first line with the\n"
    "                           verdict, the grid, levels and labels that differ, then\n"
    "                           one line per record that differs (points that differ,\n"
    "                           the largest difference and relative difference and\n"
    "                           where, points missing in one file only)\n"
    "      --tolerance=LIMIT    values as close as LIMIT count as the same: abs=X\n"
    "                           (|a - b| <= X), rel=Y (|a - b| <= Y times the larger\n"
    "                           magnitude), either after FIELD: for one field only\n"
    "                           (uw vw ht qnew2 tp lsm mslp psfc topo soilt1 soilm1 ...\n"
    "                           soilm4); without it bit for bit, every NaN equal to\n"
    "                           every NaN, -99999.0 equal only to -99999.0\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "--point and --latlon check the layout only.\n"
    "\n"
    "Exit status:\n"
    "  0  every check passes (and the report was printed); with --compare, the files\n"
    "     are the same within the tolerances\n"
    "  1  the files can be read but a check fails: the grid description file's layout,\n"
    "     the work file's size, the grid, the levels or the content; with --compare,\n"
    "     the files differ (layout, grid, levels, labels or values)\n"
    "  2  trouble: a usage error or invalid request (an unknown option, a malformed\n"
    "     value, a point outside the grid), or a file that cannot be read\n";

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
    throw UsageError("--point needs I,J: two grid indices from 1, not '" + printable(s) + "'");
  return GridPoint{p->first, p->second};
}

std::pair<double, double> parse_latlon(std::string_view s) {
  auto p = parse_pair<double>(s);
  if (!p || !(std::fabs(p->first) <= 90.0) || !std::isfinite(p->second))
    throw UsageError("--latlon needs LAT,LON in degrees, LAT from -90 to 90, not '" + printable(s) + "'");
  return *p;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  constexpr int kVersionOption = 256, kCompareOption = 257, kToleranceOption = 258;
  static const option longs[] = {{"check", no_argument, nullptr, 'c'},
                                 {"json", no_argument, nullptr, 'j'},
                                 {"point", required_argument, nullptr, 'p'},
                                 {"latlon", required_argument, nullptr, 'l'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, kVersionOption},
                                 {"compare", no_argument, nullptr, kCompareOption},
                                 {"tolerance", required_argument, nullptr, kToleranceOption},
                                 {nullptr, 0, nullptr, 0}};
  // getopt_long permutes its argv: it works on copies, after a program name.
  std::vector<std::string> copies{"inspect_work_file"};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  Options o;
  bool tolerance = false;
  optind = 0;  // full reset: parse_options may run more than once in a process
  opterr = 0;  // faults are reported through UsageError
  int c;
  while ((c = getopt_long(argc, argv.data(), ":cjp:l:h", longs, nullptr)) != -1) {
    switch (c) {
      case 'c': o.check_only = true; break;
      case 'j': o.json = true; break;
      case 'p': o.point = parse_point(optarg); break;
      case 'l': o.latlon = parse_latlon(optarg); break;
      case 'h': o.help = true; return o;
      case kVersionOption: o.version = true; return o;
      case kCompareOption: o.compare = true; break;
      case kToleranceOption:
        o.tolerances.add(optarg);
        tolerance = true;
        break;
      case ':': throw UsageError("option '" + printable(argv[optind - 1]) + "' needs a value");
      default: {
        // An unknown letter is named alone; an unknown long option, or one
        // given a value it does not take, as written.
        const bool known =
            optopt == kVersionOption || optopt == kCompareOption || optopt == kToleranceOption ||
            std::string_view("cjplh").find(static_cast<char>(optopt)) != std::string_view::npos;
        const bool letter = optopt != 0 && !known;
        throw UsageError(
            "unknown option '" +
            printable(letter ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1])) +
            "'");
      }
    }
  }
  const std::vector<std::string> files(argv.begin() + optind, argv.begin() + argc);
  if (tolerance && !o.compare) throw UsageError("--tolerance is for --compare");
  if (o.compare) {
    if (o.check_only || o.point || o.latlon)
      throw UsageError("--compare takes no --check, --point or --latlon");
    if (files.size() != 2) throw UsageError("--compare needs two work files, WORK_A and WORK_B");
    o.work_path = files[0];
    o.gds_path = grid_description_name(files[0]);
    o.other_work_path = files[1];
    o.other_gds_path = grid_description_name(files[1]);
    return o;
  }
  if (files.empty()) throw UsageError("no work file given");
  if (files.size() > 2) throw UsageError("too many files: '" + printable(files[2]) + "'");
  if (o.point && o.latlon) throw UsageError("--point and --latlon cannot be combined");
  if (o.check_only && (o.point || o.latlon)) throw UsageError("--check prints nothing; it takes no point");
  if (o.json && (o.point || o.latlon)) throw UsageError("--json reports the whole file; it takes no point");
  o.work_path = files[0];
  o.gds_path = files.size() == 2 ? files[1] : grid_description_name(files[0]);
  return o;
}

}  // namespace i2m::inspect
