#include "thermo/derive_specific_humidity.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "thermo/estab.h"

namespace i2m {
namespace {

class DeriveSpecificHumidity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { es_ini(); }
};

::testing::AssertionResult five_digits(double v, double ref) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - 4);
  if (std::fabs(v - ref) <= 0.5 * unit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v << " is not " << ref << " to five digits";
}

// qnew2 at a single grid point.
float derive_one(float tp, float rh, float pr) {
  RunConfig cfg;
  cfg.nx = cfg.ny = cfg.nz = 1;
  WorkArrays wa = make_work_arrays(1, 1, 1);
  wa.tp[0] = tp;
  wa.rh[0] = rh;
  wa.pr[0] = pr;
  wa.qnew2[0] = 12345.0f;
  derive_specific_humidity(cfg, wa);
  return wa.qnew2[0];
}

TEST_F(DeriveSpecificHumidity, ReferenceValues) {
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

TEST_F(DeriveSpecificHumidity, EdgesOfTheFormula) {
  EXPECT_EQ(std::bit_cast<uint32_t>(derive_one(290.0f, 0.0f, 1000.0f)), 0u);  // +0, not -0
  // 100·273.15f is exactly 27315: the entry of 273.15 K, not of 273.14 K.
  const float e = esat[27315 - kEsatFirst];
  EXPECT_EQ(derive_one(273.15f, 50.0f, 1000.0f), 50.0f * ((0.00622f * e) / (1000.0f - e)));
  // Saturation pressure above the level pressure: nothing clamps the result.
  EXPECT_LT(derive_one(450.0f, 50.0f, 10.0f), 0.0f);
  // Flags are not recognised: -99999 K reads the 150 K entry, an rh flag
  // scales the quotient.
  const float cold = esat[0];
  const float s_cold = (0.00622f * cold) / (500.0f - cold);
  EXPECT_EQ(derive_one(-99999.0f, 50.0f, 500.0f), 50.0f * s_cold);
  EXPECT_EQ(derive_one(std::nanf(""), 50.0f, 500.0f), 50.0f * s_cold);
  const float e300 = esat[30000 - kEsatFirst];
  EXPECT_EQ(derive_one(300.0f, -99999.0f, 850.0f), -99999.0f * ((0.00622f * e300) / (850.0f - e300)));
}

// A grid larger than one processing block and not a multiple of it, with a
// different pressure on every level: every point is the fixed grouping of its
// own inputs, bit for bit.
TEST_F(DeriveSpecificHumidity, EveryPointOfEveryLevelBitForBit) {
  constexpr int32_t nx = 37, ny = 29, nz = 3;
  RunConfig cfg;
  cfg.nx = nx;
  cfg.ny = ny;
  cfg.nz = nz;
  WorkArrays wa = make_work_arrays(nx, ny, nz);
  const float pr[nz] = {1000.0f, 850.0f, 300.0f};
  const std::size_t n3 = wa.nxy * nz;
  for (std::size_t n = 0; n < n3; ++n) {
    wa.tp[n] = 140.0f + 0.0987f * static_cast<float>(n);
    wa.rh[n] = static_cast<float>(n % 101) + 0.25f;
    wa.qnew2[n] = -1.0f;
  }
  for (int32_t k = 0; k < nz; ++k) wa.pr[k] = pr[k];
  derive_specific_humidity(cfg, wa);
  for (std::size_t n = 0; n < n3; ++n) {
    const float prk = pr[n / wa.nxy];
    const float e = esat[static_cast<std::size_t>(esat_index(wa.tp[n]) - kEsatFirst)];
    const float want = wa.rh[n] * ((0.00622f * e) / (prk - e));
    ASSERT_EQ(std::bit_cast<uint32_t>(wa.qnew2[n]), std::bit_cast<uint32_t>(want)) << "point " << n;
  }
}

}  // namespace
}  // namespace i2m
