#include "convert/thermo/derive_specific_humidity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "format/estab.h"

namespace i2m {
namespace {

::testing::AssertionResult five_digits(double v, double ref) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - 4);
  if (std::fabs(v - ref) <= 0.5 * unit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v << " is not " << ref << " to five digits";
}

// The humidity at a single grid point.
float derive_one(float tp, float rh, float pr) {
  float q = 12345.0f;
  derive_specific_humidity(&tp, &rh, pr, &q, 1);
  return q;
}

TEST(DeriveSpecificHumidity, ReferenceValues) {
  const struct {
    float tp, pr, rh;
    double q;
  } cases[] = {
      {273.16f, 1000.0f, 50.0f, 0.0019111},
      {273.16f, 1000.0f, 100.0f, 0.0038223},
      {300.0f, 850.0f, 80.0f, 0.021569},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(five_digits(derive_one(c.tp, c.rh, c.pr), c.q)) << c.tp << " K " << c.rh << " %";
}

TEST(DeriveSpecificHumidity, EdgesOfTheFormula) {
  EXPECT_EQ(std::bit_cast<uint32_t>(derive_one(290.0f, 0.0f, 1000.0f)), 0u);  // +0, not -0
  // 100·273.15f is exactly 27315: the entry of 273.15 K, not of 273.14 K.
  const float e = esat()[27315 - kEsatFirst];
  EXPECT_EQ(derive_one(273.15f, 50.0f, 1000.0f), 50.0f * ((0.00622f * e) / (1000.0f - e)));
  // Below the table's first temperature the 150 K entry serves, as for any
  // present value.
  const float cold = esat()[0];
  EXPECT_EQ(derive_one(100.0f, 50.0f, 500.0f), 50.0f * ((0.00622f * cold) / (500.0f - cold)));
}

// Missing inputs give a missing humidity, never a plausible or huge number;
// not-a-number wins over the marker.
TEST(DeriveSpecificHumidity, MissingInputsGiveMissingHumidity) {
  const float nan = std::nanf("");
  const float e300 = esat()[30000 - kEsatFirst];
  const struct {
    const char* what;
    float tp, rh, pr;
    bool is_nan;
  } cases[] = {
      {"temperature missing", -99999.0f, 50.0f, 500.0f, false},
      {"humidity missing", 300.0f, -99999.0f, 850.0f, false},
      {"both missing", -99999.0f, -99999.0f, 850.0f, false},
      {"saturation pressure above the level's", 450.0f, 50.0f, 10.0f, false},
      {"saturation pressure equal to the level's", 300.0f, 50.0f, e300, false},
      {"... and no humidity", 450.0f, 0.0f, 10.0f, false},
      {"temperature not a number", nan, 50.0f, 500.0f, true},
      {"humidity not a number", 300.0f, nan, 850.0f, true},
      {"not a number beside a marker", nan, -99999.0f, 850.0f, true},
      {"marker beside not a number", -99999.0f, nan, 850.0f, true},
      {"not a number where the formula fails too", 450.0f, nan, 10.0f, true},
  };
  for (const auto& c : cases) {
    const float q = derive_one(c.tp, c.rh, c.pr);
    if (c.is_nan) {
      EXPECT_TRUE(std::isnan(q)) << c.what << ": " << q;
    } else {
      EXPECT_EQ(q, -99999.0f) << c.what;
    }
  }
}

// A grid larger than one processing block and not a multiple of it, taken in
// pieces that start anywhere, with a different pressure on every level and
// scattered missing inputs: every present point is the fixed grouping of its
// own inputs, bit for bit, and every missing one is missing.
TEST(DeriveSpecificHumidity, EveryPointOfEveryLevelBitForBit) {
  constexpr std::size_t nxy = 37 * 29, nz = 3;
  const float pr[nz] = {1000.0f, 850.0f, 300.0f};
  const std::size_t n3 = nxy * nz;
  std::vector<float> tp(n3), rh(n3);
  for (std::size_t n = 0; n < n3; ++n) {
    tp[n] = 140.0f + 0.0987f * static_cast<float>(n);  // up to 454 K
    rh[n] = static_cast<float>(n % 101) + 0.25f;
    if (n % 97 == 5) tp[n] = -99999.0f;
    if (n % 89 == 7) rh[n] = -99999.0f;
    if (n % 83 == 3) rh[n] = std::nanf("");
  }
  std::vector<float> q(n3, -1.0f);
  for (std::size_t k = 1; k <= nz; ++k)
    for (std::size_t from = 0, piece = 1; from < nxy; from += piece, piece = 3 * piece + 1) {
      piece = std::min(piece, nxy - from);
      const std::size_t at = (k - 1) * nxy + from;
      derive_specific_humidity(&tp[at], &rh[at], pr[k - 1], &q[at], piece);
    }
  for (std::size_t n = 0; n < n3; ++n) {
    const float prk = pr[n / nxy];
    const float e = esat()[static_cast<std::size_t>(esat_index(tp[n]) - kEsatFirst)];
    float want = rh[n] * ((0.00622f * e) / (prk - e));
    if (tp[n] == -99999.0f || rh[n] == -99999.0f || e >= prk) want = -99999.0f;
    if (std::isnan(rh[n])) {
      ASSERT_TRUE(std::isnan(q[n])) << "point " << n;
      continue;
    }
    ASSERT_EQ(std::bit_cast<uint32_t>(q[n]), std::bit_cast<uint32_t>(want)) << "point " << n;
  }
}

}  // namespace
}  // namespace i2m
