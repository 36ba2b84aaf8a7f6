#include "convert/thermo/derive_specific_humidity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/vector_clones.h"
#include "format/constants.h"
#include "format/estab.h"

namespace i2m {

namespace {

// Points per block: small enough for the stack and the first-level cache.
constexpr std::size_t kBlock = 512;

// One block of one level. With the index, the table read and the arithmetic
// in one loop the compiler vectorises none of them; in separate loops over a
// block each one vectorises, and with wider vectors and gathers where the
// processor has them.
I2M_VECTOR_CLONES void derive_block(const float* tp, const float* rh, float prk, float* q, std::size_t m) {
  int32_t idx[kBlock];
  float e[kBlock];
  for (std::size_t n = 0; n < m; ++n) idx[n] = esat_index(tp[n]) - kEsatFirst;
  const EsatTable& esat_table = esat();
  for (std::size_t n = 0; n < m; ++n) e[n] = esat_table[static_cast<std::size_t>(idx[n])];
  // rh multiplies the finished quotient; folding it into the numerator would
  // change last bits.
  for (std::size_t n = 0; n < m; ++n) q[n] = rh[n] * saturation_q(e[n], prk);
  // A point whose inputs are missing gets no humidity that looks real: a
  // not-a-number input gives not-a-number; a missing-value marker, or a
  // saturation pressure not below the level's (an infinite or negative
  // quotient), gives the marker. Quiet comparisons and bitwise operators
  // keep this a branch-free pass that vectorises.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t n = 0; n < m; ++n) {
    const float t = tp[n], r = rh[n];
    const bool unknown = (t != t) | (r != r);
    const bool missing = (t == kMissing) | (r == kMissing) | !std::isless(e[n], prk);
    q[n] = unknown ? kNaN : (missing ? kMissing : q[n]);
  }
}

}  // namespace

void derive_specific_humidity(const float* tp, const float* rh, float prk, float* q, std::size_t n) {
  for (std::size_t b = 0; b < n; b += kBlock)
    derive_block(tp + b, rh + b, prk, q + b, std::min(kBlock, n - b));
}

}  // namespace i2m
