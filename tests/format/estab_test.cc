#include "format/estab.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

#include "format/goff_gratch.h"

namespace i2m {
namespace {

float entry(int32_t n) { return esat()[static_cast<std::size_t>(n - kEsatFirst)]; }

// True when v rounds to ref at five significant digits.
::testing::AssertionResult five_digits(double v, double ref) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - 4);
  if (std::fabs(v - ref) <= 0.5 * unit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v << " is not " << ref << " to five digits";
}

TEST(Estab, ReferenceEntries) {
  const struct {
    int32_t n;
    double hpa;
  } cases[] = {{15000, 2.4542e-08}, {27315, 6.1031}, {27316, 6.1076},
               {30000, 35.314},     {37316, 1013.2}, {45000, 9338.3}};
  for (const auto& c : cases) EXPECT_TRUE(five_digits(entry(c.n), c.hpa)) << "n = " << c.n;
}

TEST(Estab, TemperatureIsAProductNotAQuotient) {
  const float product = entry_temperature(15007);
  const float quotient = 15007.0f / 100.0f;
  ASSERT_NE(product, quotient);
  EXPECT_EQ(product, 150.069992f);
  EXPECT_EQ(entry(15007), goff_gratch(product));
  EXPECT_NE(entry(15007), goff_gratch(quotient));
}

// The table is computed when the program is built; the maths library a run
// links must give the same bits.
TEST(Estab, EveryEntryIsTheFormulaComputedNow) {
  for (int32_t n = kEsatFirst; n <= kEsatLast; ++n)
    ASSERT_EQ(std::bit_cast<uint32_t>(entry(n)), std::bit_cast<uint32_t>(goff_gratch(entry_temperature(n))))
        << n;
}

TEST(Estab, EveryEntryIsFiniteAndTheTableRises) {
  for (int32_t n = kEsatFirst; n < kEsatLast; ++n) {
    ASSERT_TRUE(std::isfinite(entry(n))) << n;
    ASSERT_LE(entry(n), entry(n + 1)) << n;
  }
}

TEST(EsatIndex, TruncatesAndClamps) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float t;
    int32_t index;
  } cases[] = {
      {273.15f, 27315},   // 100·t rounds to exactly 27315.0 first
      {299.999f, 29999},  // truncated, not rounded
      {300.004f, 30000},
      {149.99f, 15000},
      {150.0f, 15000},
      {450.01f, 45000},
      {450.0f, 45000},
      {-99999.0f, 15000},
      {0.0f, 15000},
      {-0.0f, 15000},
      {std::nanf(""), 15000},
      {-std::nanf(""), 15000},
      {inf, 45000},
      {-inf, 15000},
      {1e30f, 45000},
      {-1e30f, 15000},
      {2.2e7f, 45000},  // 100·t beyond the 32-bit range
      {std::numeric_limits<float>::max(), 45000},
  };
  for (const auto& c : cases) EXPECT_EQ(esat_index(c.t), c.index) << c.t;
}

}  // namespace
}  // namespace i2m
