// Input2ModelData's command line. The conversion itself takes no arguments;
// only -h, --help and --version are answered, without reading anything.
#pragma once

#include <optional>
#include <ostream>

namespace i2m {

// Answers -h, --help and --version on `out` (status 0) and refuses any other
// argument with one line on `err` (status 2). Returns no status when there
// is no argument and the conversion is to run.
std::optional<int> answer_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err);

// When `in_fd` is a terminal, says on `err` what the program waits for, so
// that a user who started it by hand does not face a silent prompt.
void announce_terminal_input(int in_fd, std::ostream& err);

}  // namespace i2m
