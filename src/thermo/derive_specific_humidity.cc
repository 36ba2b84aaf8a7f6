#include "thermo/derive_specific_humidity.h"

namespace i2m {

void derive_specific_humidity(const RunConfig&, WorkArrays&) {}

}  // namespace i2m
