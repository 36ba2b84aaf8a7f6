// The tool's JSON documents as a workflow manager reads them: with Python's
// own json module.
#pragma once

#include <string>

#include "support/run_binary.h"

namespace i2m::inspect::testing {

inline const std::string kPython = "/usr/bin/python3";

// Runs `script` in Python with the JSON document `document`, read from
// standard input, in `d`.
inline i2m::testing::RunResult python_on_json(const std::string& document, const std::string& script) {
  return i2m::testing::run_binary(kPython, document,
                                  {"-c", "import json, sys\nd = json.load(sys.stdin)\n" + script});
}

}  // namespace i2m::inspect::testing
