// The humidity profile patch: missing levels at the bottom and the top of a
// profile become copies of their nearest present level.
#pragma once

#include <cstdint>
#include <ostream>

namespace i2m {

// `field` is nx × ny × nz, changed in place; `pr` the nz level pressures.
// Returns with no level flagged at (1, 1), or writes "RH patch did not work."
// and throws DataStop.
void rh_fix(int32_t nx, int32_t ny, int32_t nz, float* field, const float* pr, std::ostream& out);

}  // namespace i2m
