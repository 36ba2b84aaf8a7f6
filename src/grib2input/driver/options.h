// The front end's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grib2input/read/assemble.h"
#include "grib2input/read/window.h"

namespace i2m::grib {

// How much a run prints on standard output.
enum class Verbosity {
  kQuiet,    // nothing; errors and warnings still go to standard error
  kNormal,   // what it read and wrote
  kVerbose,  // also each file's headers and the decoding as they happen
};

struct Options {
  bool help = false;
  bool version = false;
  bool check_options = false;  // stop after the options and the table
  bool list_times = false;     // only list each file's valid times
  bool plan = false;           // only read the headers and print the case's plan
  std::string table;
  std::optional<Window> window;
  LevelOptions levels;
  std::string output = ".";
  std::optional<std::string> label;
  std::optional<unsigned> threads;  // decoding threads; default the cores the run may use
  std::vector<std::string> files;
  Verbosity verbosity = Verbosity::kNormal;
};

// Parses argv; throws UsageError for anything it cannot use.
Options parse_options(int argc, char** argv);

// The --help text.
extern const char* const kUsage;

}  // namespace i2m::grib
