#include "convert/checks/rh_fix.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "common/failure.h"
#include "common/listout.h"
#include "convert/checks/level_detail.h"
#include "format/constants.h"

namespace i2m {

namespace {

// Nearest 4-byte integer, halves away from zero. Pressures come straight from
// the control file, so out-of-range values clamp to the nearer end and NaN
// gives INT32_MIN, the value a hardware conversion yields for it on x86.
int32_t nearest_int32(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(std::roundf(v));
}

[[noreturn]] void patch_failed(std::ostream& out, const std::string& detail) {
  out << ListLine().text("RH patch did not work.").str();
  throw DataStop(detail);
}

}  // namespace

void rh_fix(int32_t nz, float* rh11, int32_t* from, const float* pr, std::ostream& out) {
  auto flagged = [&](int32_t k) { return rh11[k - 1] == kMissing; };
  auto copy = [&](int32_t src, int32_t to) {
    out << ListLine()
               .text("Copying")
               .integer(nearest_int32(pr[src - 1]))
               .text(" mb to")
               .integer(nearest_int32(pr[to - 1]))
               .text(" mb.")
               .str();
    rh11[to - 1] = rh11[src - 1];
    from[to - 1] = from[src - 1];
  };

  // The bottom: copy downward from the lowest present level.
  if (nz >= 1 && flagged(1)) {
    int32_t k0 = 2;
    while (k0 <= nz && flagged(k0)) ++k0;
    if (k0 > nz) patch_failed(out, "relative humidity missing at grid point (1, 1) of every level");
    for (int32_t kk = k0 - 1; kk >= 1; --kk) copy(kk + 1, kk);
  }

  // The top: search downward, reporting every level examined, then copy upward.
  if (nz >= 2 && flagged(nz)) {
    int32_t k1 = nz - 1;
    for (; k1 >= 1; --k1) {
      out << ListLine().text("checking RH at lev= ").real(pr[k1 - 1]).str();
      if (!flagged(k1)) break;
    }
    if (k1 >= 1)
      for (int32_t kk = k1 + 1; kk <= nz; ++kk) copy(kk - 1, kk);
  }

  // A flagged level between present ones cannot be repaired.
  for (int32_t k = 1; k <= nz; ++k)
    if (flagged(k))
      patch_failed(out,
                   level_detail("relative humidity", "missing at grid point (1, 1) between present levels",
                                static_cast<std::size_t>(k), pr[k - 1]));
}

}  // namespace i2m
