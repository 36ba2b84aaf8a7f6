// The program entry: the one place where a run's end becomes a message and an
// exit status.
#pragma once

#include <ostream>

namespace i2m {

// The exit statuses of Input2ModelData.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitMemory = 1;    // the work arrays do not fit in memory
inline constexpr int kExitIo = 2;        // a file fault, bad input or a command-line argument
inline constexpr int kExitDataStop = 3;  // a level missing that cannot be repaired

// Builds the table, reads the two lines from `in_fd` and converts. Console
// lines go to `out`, error reports to `err`. Returns the exit status.
int Input2ModelData(int in_fd, std::ostream& out, std::ostream& err);

}  // namespace i2m
