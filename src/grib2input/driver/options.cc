#include "grib2input/driver/options.h"

#include <charconv>
#include <cmath>
#include <getopt.h>

#include "common/failure.h"
#include "format/control_file.h"

namespace i2m::grib {

const char* const kUsage =
    "Usage: grib2input [OPTION]... --table TABLE GRIBFILE...\n"
    "Write a case for Input2ModelData from GRIB edition 1 or 2 files of one valid time.\n"
    "\n"
    "  -t, --table TABLE    mapping table: which GRIB messages feed which field;\n"
    "                       a shipped table by name (gfs, ecmwf, era5,\n"
    "                       ifs-open) or a file\n"
    "  -w, --window S,N,W,E regional window in degrees (south, north, west, east);\n"
    "                       east below west crosses 180; default the whole grid\n"
    "  -l, --levels CHOICE  pressure levels: common (those every 3D field has,\n"
    "                       the default), all (those any 3D field has), or a\n"
    "                       comma-separated list in hPa\n"
    "  -f, --fill MODE      a level a 3D field lacks: error (the default), flag\n"
    "                       (the missing flag 9.999e20) or interpolate (linear in\n"
    "                       log pressure between its neighbours; the flag outside)\n"
    "  -o, --output DIR     case directory, created if needed (default .)\n"
    "  -L, --label TEXT     label of the control file, at most 20 bytes\n"
    "                       (default TABLE-YYYYMMDDHH)\n"
    "  -j, --threads N      decode in N threads (default: the cores it may use;\n"
    "                       fewer where the grid's fields would not fit 256 MiB)\n"
    "      --check-options  check the options and read the table, then exit\n"
    "                       without reading GRIB files\n"
    "      --list-times     only list each file's valid times from the message\n"
    "                       headers, one tab-separated line per file and time:\n"
    "                       time TIME MESSAGES POINTS FILE, each followed by\n"
    "                       reference TIME REFERENCE FILE per reference time\n"
    "                       of its messages, and error REASON FILE for a file\n"
    "                       that cannot be read to its end\n"
    "      --plan           only read the message headers and print the case's\n"
    "                       plan, one tab-separated line each: table PATH,\n"
    "                       time TIME, grid NX NY (the window's points),\n"
    "                       levels HPA... (those --levels chooses), and\n"
    "                       field FIELD HPA... per 3D field (the levels it has)\n"
    "  -q, --quiet          print nothing on standard output\n"
    "  -v, --verbose        also tell each file's messages and the decoding as\n"
    "                       they happen\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Writes InputModelInf.txt, adate.txt, fields_YYYYMMDDHH.bin and stdin.txt;\n"
    "then run: cd DIR && Input2ModelData < stdin.txt\n"
    "Exit status: 0 case written, 1 out of memory, 2 bad usage, unreadable or\n"
    "unsuitable input, or a file that cannot be written; with --list-times 0\n"
    "every file listed, 2 some file could not be; with --plan 0 the plan\n"
    "printed, 2 the headers cannot give a case.\n";

namespace {

std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = s.find(',', start);
    out.push_back(s.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

double number(std::string_view s, const char* option) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
    throw UsageError(std::string(option) + ": \"" + std::string(s) + "\" is not a number");
  return v;
}

Window window(std::string_view s) {
  auto parts = split(s);
  if (parts.size() != 4) throw UsageError("--window: give four numbers S,N,W,E");
  Window w{number(parts[0], "--window"), number(parts[1], "--window"), number(parts[2], "--window"),
           number(parts[3], "--window")};
  if (w.south < -90 || w.north > 90 || w.south > w.north)
    throw UsageError("--window: need -90 <= south <= north <= 90");
  if (std::fabs(w.west) > 360 || std::fabs(w.east) > 360)
    throw UsageError("--window: west and east must lie within -360 to 360 degrees");
  return w;
}

void levels(std::string_view s, LevelOptions& o) {
  if (s == "common") {
    o.choice = LevelChoice::kCommon;
  } else if (s == "all") {
    o.choice = LevelChoice::kAll;
  } else {
    o.choice = LevelChoice::kList;
    o.list.clear();
    for (std::string_view p : split(s)) {
      double v = number(p, "--levels");
      if (!(v > 0 && v < 10000))
        throw UsageError("--levels: a pressure must lie above 0 and below 10000 hPa");
      // The case holds 4-byte floats, and a level must stay above 0 there.
      if (!(static_cast<float>(v) > 0))
        throw UsageError("--levels: " + std::string(p) +
                         " hPa is 0 as a 4-byte float; a pressure must lie above 0");
      o.list.push_back(static_cast<float>(v));
    }
  }
}

// The control file's label field holds 20 bytes, which is as many
// characters only in ASCII.
std::string label(std::string_view s) {
  if (s.size() > kLabelWidth)
    throw UsageError("--label: \"" + std::string(s) + "\" takes " + std::to_string(s.size()) +
                     " bytes; the label field holds 20 (a character outside ASCII takes 2 to 4)");
  for (char ch : s)
    if (static_cast<unsigned char>(ch) < ' ' || ch == '\x7f')
      throw UsageError("--label: no control characters");
  return std::string(s);
}

// The most threads worth asking for; more only hold more memory.
constexpr unsigned kMostThreads = 1024;

unsigned threads(std::string_view s) {
  unsigned n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size() || n < 1 || n > kMostThreads)
    throw UsageError("--threads: \"" + std::string(s) + "\" is not a number of threads from 1 to " +
                     std::to_string(kMostThreads));
  return n;
}

// Long options without a short form.
constexpr int kVersionOption = 256;
constexpr int kCheckOption = 257;
constexpr int kListOption = 258;
constexpr int kPlanOption = 259;

Fill fill(std::string_view s) {
  if (s == "error") return Fill::kError;
  if (s == "flag") return Fill::kFlag;
  if (s == "interpolate") return Fill::kInterpolate;
  throw UsageError("--fill: use error, flag or interpolate, not \"" + std::string(s) + "\"");
}

}  // namespace

Options parse_options(int argc, char** argv) {
  static const option longs[] = {{"table", required_argument, nullptr, 't'},
                                 {"window", required_argument, nullptr, 'w'},
                                 {"levels", required_argument, nullptr, 'l'},
                                 {"fill", required_argument, nullptr, 'f'},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"label", required_argument, nullptr, 'L'},
                                 {"threads", required_argument, nullptr, 'j'},
                                 {"quiet", no_argument, nullptr, 'q'},
                                 {"verbose", no_argument, nullptr, 'v'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, kVersionOption},
                                 {"check-options", no_argument, nullptr, kCheckOption},
                                 {"list-times", no_argument, nullptr, kListOption},
                                 {"plan", no_argument, nullptr, kPlanOption},
                                 {nullptr, 0, nullptr, 0}};
  Options o;
  bool quiet = false, verbose = false;
  optind = 0;  // full reset: parse_options may run more than once in a process
  opterr = 0;  // faults are reported through UsageError
  int c;
  while ((c = getopt_long(argc, argv, ":t:w:l:f:o:L:j:qvh", longs, nullptr)) != -1) {
    switch (c) {
      case 't': o.table = optarg; break;
      case 'w': o.window = window(optarg); break;
      case 'l': levels(optarg, o.levels); break;
      case 'f': o.levels.fill = fill(optarg); break;
      case 'o': o.output = optarg; break;
      case 'L': o.label = label(optarg); break;
      case 'j': o.threads = threads(optarg); break;
      case 'q': quiet = true; break;
      case 'v': verbose = true; break;
      case 'h': o.help = true; return o;
      case kVersionOption: o.version = true; return o;
      case kCheckOption: o.check_options = true; break;
      case kListOption: o.list_times = true; break;
      case kPlanOption: o.plan = true; break;
      case ':': throw UsageError(std::string("option ") + argv[optind - 1] + " needs a value");
      default:
        throw UsageError("unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                          : std::string(argv[optind - 1])));
    }
  }
  for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[i]);
  if (o.table.empty() && !o.list_times) throw UsageError("no mapping table given (--table FILE)");
  if (o.files.empty() && !o.check_options) throw UsageError("no GRIB file given");
  if (o.output.empty()) throw UsageError("--output: empty directory name");
  if (quiet && verbose) throw UsageError("--quiet and --verbose exclude each other");
  o.verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  return o;
}

}  // namespace i2m::grib
