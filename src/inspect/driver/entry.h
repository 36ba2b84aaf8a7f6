// The entry of inspect_work_file: the one place where a fault becomes a
// message and an exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace i2m::inspect {

// As cmp and diff: all checks pass; the files can be read but a check fails
// (layout, size or content); trouble (a usage error, a file that cannot be read).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitTrouble = 2;

// `args` without the program name. Reports go to `out`, errors and warnings
// to `err`. Returns the exit status.
int inspect_work_file(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace i2m::inspect
