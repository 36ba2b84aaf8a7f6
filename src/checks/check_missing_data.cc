#include "checks/check_missing_data.h"

namespace i2m {

void check_missing_data(const RunConfig&, WorkArrays&, std::ostream&) {}

}  // namespace i2m
