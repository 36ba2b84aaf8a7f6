#include "inspect/checks/record_stats.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace i2m::inspect {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RecordStats, MarkersAreCountedAndKeptOutOfTheRange) {
  const std::vector<float> v = {3.0f, kMissing, -0.0f, kNaN, 0.0f, -1.5f, kMissing, 9.0f, -99999.01f};
  const RecordStats s = record_stats(v);
  EXPECT_EQ(s.values, 6);
  EXPECT_EQ(s.missing, 2);
  EXPECT_EQ(s.nan, 1);
  EXPECT_EQ(s.zero, 2);
  // Only exactly -99999.0 is the marker.
  EXPECT_EQ(s.min, -99999.01f);
  EXPECT_EQ(s.max, 9.0f);
  EXPECT_DOUBLE_EQ(s.mean, (3.0 - 1.5 + 9.0 + static_cast<double>(-99999.01f)) / 6.0);
}

TEST(RecordStats, RecordWithoutValues) {
  const std::vector<float> v = {kMissing, kNaN, kMissing};
  const RecordStats s = record_stats(v);
  EXPECT_EQ(s.values, 0);
  EXPECT_EQ(s.missing, 2);
  EXPECT_EQ(s.nan, 1);
  EXPECT_EQ(s.mean, 0.0);
}

TEST(RecordStats, MeanOfManyValuesIsNotLostToFloatRounding) {
  // A float sum would stop growing at 2^24.
  const std::vector<float> v(std::size_t{1} << 25, 1.0f);
  EXPECT_EQ(record_stats(v).mean, 1.0);
}

}  // namespace
}  // namespace i2m::inspect
