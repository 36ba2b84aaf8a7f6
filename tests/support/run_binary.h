// Runs a program as a child process in the current directory, with the
// given standard input, and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace i2m::testing {

// How the child ended: by an exit with a status, or by a signal. A shell
// folds the two into one number (128 + n for signal n); here they stay
// apart, so that a test can tell a death by a signal from an exit status
// that merely looks like one.
struct RunResult {
  int status = -1;  // the exit status; -1 when a signal ended the child
  int signal = 0;   // the signal that ended it; 0 when it exited
  std::string out;
  std::string err;
};

RunResult run_binary(const std::string& program, const std::string& stdin_text,
                     const std::vector<std::string>& args = {});

// The Input2ModelData executable under test.
const std::string& converter_path();

}  // namespace i2m::testing
