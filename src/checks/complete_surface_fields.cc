#include "checks/complete_surface_fields.h"

namespace i2m {

void complete_surface_fields(const RunConfig&, WorkArrays&, std::ostream&) {}

}  // namespace i2m
