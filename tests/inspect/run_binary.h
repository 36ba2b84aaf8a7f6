// Runs a program in the current working directory and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace i2m::inspect::testing {

struct RunResult {
  int status = -1;  // the exit status; -1 if the program did not exit normally
  std::string out;
  std::string err;
};

RunResult run_binary(const std::string& program, const std::vector<std::string>& args);

}  // namespace i2m::inspect::testing
