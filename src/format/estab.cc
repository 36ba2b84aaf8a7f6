#include "format/estab.h"

#include <cmath>

namespace i2m {

namespace {

// Goff–Gratch over liquid water. Every step is a separate 4-byte float
// operation in this order: regrouping, or evaluating in double, changes last
// bits of the entries, and the model takes its input bit for bit.
EsatTable build_esat() {
  EsatTable esat;
  for (int32_t n = kEsatFirst; n <= kEsatLast; ++n) {
    // A product, not n / 100: the two differ in the last bit for many n.
    const float t = static_cast<float>(n) * 0.01f;
    const float a = 11.344f - 0.0303998f * t;
    const float b = 3.49149f - 1302.8844f / t;
    const float c = 23.832241f - 5.02808f * log10f(t);
    const float d = c - 1.3816e-7f * powf(10.0f, a);
    const float e = 0.0081328f * powf(10.0f, b) + d;
    const float f = e - 2949.076f / t;
    esat[static_cast<std::size_t>(n - kEsatFirst)] = powf(10.0f, f);
  }
  return esat;
}

}  // namespace

const EsatTable& esat() {
  static const EsatTable table = build_esat();
  return table;
}

void es_ini() { esat(); }

}  // namespace i2m
