// The program entry: the one place where a run's end becomes a message and an
// exit status.
#pragma once

#include <ostream>

namespace i2m {

// Builds the table, reads the two lines from `in_fd` and converts. Console
// lines go to `out`, error reports to `err`. Returns the exit status, one of
// converter_status.
int Input2ModelData(int in_fd, std::ostream& out, std::ostream& err);

}  // namespace i2m
