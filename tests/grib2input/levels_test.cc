#include "grib2input/levels.h"

#include <cmath>
#include <gtest/gtest.h>

#include "format/constants.h"
#include "grib2input/errors.h"

namespace i2m::grib {
namespace {

using V = std::vector<float>;

TEST(ChooseLevels, CommonAllAndListComeBottomUp) {
  // Humidity lacks 20 hPa, as in the GFS sample files.
  std::vector<V> present = {{10, 20, 30, 500, 850, 1000}, {1000, 850, 500, 30, 10}};
  EXPECT_EQ(choose_levels(LevelChoice::kCommon, {}, present), (V{1000, 850, 500, 30, 10}));
  EXPECT_EQ(choose_levels(LevelChoice::kAll, {}, present), (V{1000, 850, 500, 30, 20, 10}));
  EXPECT_EQ(choose_levels(LevelChoice::kList, {500, 1000, 925, 500}, present), (V{1000, 925, 500}));
}

TEST(ChooseLevels, NothingCommonIsAnError) {
  EXPECT_THROW(choose_levels(LevelChoice::kCommon, {}, {{1000, 850}, {500}}), InputError);
}

TEST(InterpolateLogp, IsLinearInLogPressureBetweenNeighbours) {
  Levels have;
  have[1000] = {10, 100, kUpstreamFlag};
  have[500] = {20, 200, 5};
  have[250] = {40, 400, 6};
  V out;
  // Halfway in ln p between 1000 and 500 hPa.
  ASSERT_TRUE(interpolate_logp(have, std::sqrt(1000.0f * 500.0f), out));
  EXPECT_NEAR(out[0], 15.0f, 1e-4f);
  EXPECT_NEAR(out[1], 150.0f, 1e-3f);
  EXPECT_EQ(out[2], kUpstreamFlag);  // a flagged neighbour gives the flag
  // Between 500 and 250 the upper pair is used, a quarter of the way up.
  ASSERT_TRUE(interpolate_logp(have, 500.0f * std::pow(0.5f, 0.25f), out));
  EXPECT_NEAR(out[0], 25.0f, 1e-4f);
  EXPECT_NEAR(out[2], 5.25f, 1e-5f);
}

TEST(InterpolateLogp, NeverExtrapolates) {
  Levels have;
  have[1000] = {1};
  have[500] = {2};
  V out = {7};
  EXPECT_FALSE(interpolate_logp(have, 1050, out));
  EXPECT_FALSE(interpolate_logp(have, 400, out));
  Levels one;
  one[850] = {3};
  EXPECT_FALSE(interpolate_logp(one, 700, out));
  EXPECT_EQ(out, V{7});
}

}  // namespace
}  // namespace i2m::grib
