// The entry of inspect_work_file: the one place where a fault becomes a
// message and an exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace i2m::inspect {

// `args` without the program name. Reports go to `out`, errors and warnings
// to `err`. Returns the exit status, one of inspect_status.
int inspect_work_file(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace i2m::inspect
