#include "grib2input/read/levels.h"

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
  V a = {10, 100, kUpstreamFlag}, b = {20, 200, 5}, c = {40, 400, 6}, out(3);
  // Halfway in ln p between 1000 and 500 hPa.
  interpolate(a.data(), b.data(), logp_weight(1000, 500, std::sqrt(1000.0f * 500.0f)), out.data(), 3);
  EXPECT_NEAR(out[0], 15.0f, 1e-4f);
  EXPECT_NEAR(out[1], 150.0f, 1e-3f);
  EXPECT_EQ(out[2], kUpstreamFlag);  // a flagged neighbour gives the flag
  // Between 500 and 250 hPa, a quarter of the way up.
  interpolate(b.data(), c.data(), logp_weight(500, 250, 500.0f * std::pow(0.5f, 0.25f)), out.data(), 3);
  EXPECT_NEAR(out[0], 25.0f, 1e-4f);
  EXPECT_NEAR(out[2], 5.25f, 1e-5f);
}

TEST(InterpolateLogp, TakesTheNearestLevelsAndNeverExtrapolates) {
  Levels have;
  have[1000] = {0, 1};
  have[500] = {0, 2};
  have[250] = {0, 3};
  EXPECT_EQ(enclosing_levels(have, 700), (std::pair{1000.0f, 500.0f}));
  EXPECT_EQ(enclosing_levels(have, 300), (std::pair{500.0f, 250.0f}));
  EXPECT_FALSE(enclosing_levels(have, 1050));
  EXPECT_FALSE(enclosing_levels(have, 200));
  EXPECT_FALSE(enclosing_levels(have, 500));  // present: nothing to interpolate
  Levels one;
  one[850] = {0, 1};
  EXPECT_FALSE(enclosing_levels(one, 700));
}

}  // namespace
}  // namespace i2m::grib
