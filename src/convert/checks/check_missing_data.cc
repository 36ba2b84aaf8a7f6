#include "convert/checks/check_missing_data.h"

#include <cstddef>

#include "common/failure.h"
#include "common/listout.h"
#include "convert/checks/level_detail.h"
#include "convert/checks/rh_fix.h"
#include "format/constants.h"

namespace i2m {

namespace {

[[noreturn]] void level_missing(std::ostream& out, const char* what, const char* field, std::size_t k,
                                float pressure) {
  out << ListLine().text(what).real(pressure).str();
  throw DataStop(level_detail(field, "missing at grid point (1, 1)", k, pressure));
}

}  // namespace

// A select rather than a branch, so that it vectorises: it runs over every
// point of the mask.
void reduce_mask(float* v, std::size_t n) {
  constexpr float kThreshold = 0.1f;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = v[i];
    v[i] = x < kThreshold ? 0.0f : (x >= kThreshold ? 1.0f : x);  // NaN stays
  }
}

void check_missing_data(const RunConfig& cfg, WorkArrays& wa, std::ostream& out) {
  out << ListLine().text("Check for any missing data").str();
  for (std::size_t k = 1; k <= wa.nlev(); ++k) {
    const float p = wa.pr()[k - 1];
    if (wa.ht11()[k - 1] == kMissing)
      level_missing(out, "Height data missing at level: ", "geopotential height", k, p);
    if (wa.tp11()[k - 1] == kMissing)
      level_missing(out, "Temperature data missing at level: ", "temperature", k, p);
    if (wa.rh11()[k - 1] == kMissing) {
      // The patch leaves no humidity level flagged, so it runs at most once;
      // the remaining tests of this level are skipped.
      out << ListLine().text("RH data missing at level: ").real(p).str();
      out << ListLine().text("Calling RH patch.").str();
      rh_fix(cfg.nz, wa.rh11(), wa.rh_from(), wa.pr(), out);
      continue;
    }
    if (wa.uw11()[k - 1] == kMissing)
      level_missing(out, "U-wind data missing at level: ", "zonal wind", k, p);
    if (wa.vw11()[k - 1] == kMissing)
      level_missing(out, "V-wind data missing at level: ", "meridional wind", k, p);
    if (wa.q11()[k - 1] == kMissing)
      level_missing(out, "Spec. Humid. data missing at level: ", "specific humidity", k, p);
  }
}

}  // namespace i2m
