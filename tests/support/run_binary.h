// Runs a program as a child process in the current directory, with the
// given standard input, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace i2m::testing {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

RunResult run_binary(const std::string& program, const std::string& stdin_text,
                     const std::vector<std::string>& args = {});

// The Input2ModelData executable under test.
const std::string& converter_path();

}  // namespace i2m::testing
