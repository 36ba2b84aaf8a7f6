// The humidity profile patch: missing levels at the bottom and the top of a
// profile become copies of their nearest present level.
#pragma once

#include <cstdint>
#include <ostream>

namespace i2m {

// `rh11` holds the nz levels' relative humidity at grid point (1, 1),
// `from` the level (from 1) each level takes its humidity from, `pr` the
// level pressures. A level copied from another takes that level's value at
// (1, 1) and its source, so that the whole level is a copy when it is read.
// Returns with no level flagged at (1, 1), or writes "RH patch did not
// work." and throws DataStop.
void rh_fix(int32_t nz, float* rh11, int32_t* from, const float* pr, std::ostream& out);

}  // namespace i2m
