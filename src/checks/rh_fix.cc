#include "checks/rh_fix.h"

namespace i2m {

void rh_fix(int32_t, int32_t, int32_t, float*, const float*, std::ostream&) {}

}  // namespace i2m
