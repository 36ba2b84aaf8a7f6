// The balance of wind and height on fixtures whose winds are exactly the
// geostrophic winds of their heights, north and south of the equator, with
// unequal steps: balanced, they pass; spoilt one way at a time, the level is
// named (the statistics of the spoilt levels computed apart with numpy); a
// grid the check cannot judge says so once.
#include "inspect/checks/balance_checks.h"

#include <functional>
#include <gtest/gtest.h>

#include "checks/checked.h"
#include "fixture.h"
#include "inspect/checks/content_checks.h"

namespace i2m::inspect::testing {
namespace {

// 8 x 7 points 4 degrees apart northward, 5 eastward: 30N to 54N, or 54S to 30S.
Fixture northern() { return balanced_fixture(8, 7, 30000, 4000); }
Fixture southern() { return balanced_fixture(8, 7, -54000, 4000); }

// Records (nz = 3): uw 1-3, vw 4-6, ht 7-9.

TEST(BalanceChecks, BalancedWindsPassInBothHemispheres) {
  for (const auto& [what, fixture] : {std::pair{"north", northern()}, std::pair{"south", southern()}}) {
    SCOPED_TRACE(what);
    const ContentReport r = checked(fixture);
    EXPECT_EQ(failures(r), std::vector<std::string>{});
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
    // 850 and 500 hPa are judged, 1000 hPa lies within 150 hPa of the ground.
    std::vector<std::string> judged;
    for (const CheckResult& c : r.results) {
      if (c.check == Check::kGeostrophicSpeed) {
        judged.push_back(c.level);
        EXPECT_NEAR(*c.worst, 1.0, 1e-4) << describe(c);
      } else if (c.check == Check::kGeostrophicAngle) {
        EXPECT_NEAR(*c.worst, 0.0, 1e-2) << describe(c);
      }
    }
    EXPECT_EQ(judged, (std::vector<std::string>{"850 hPa", "500 hPa"}));
  }
}

TEST(BalanceChecks, EachUnbalancedLevelIsNamed) {
  const auto winds = [](float by) {
    return [by](Fixture& f) {
      each_point(f, 3, [by](float u) { return by * u; });
      each_point(f, 6, [by](float v) { return by * v; });
    };
  };
  const std::string speed = "geostrophic speed: record 3, Zonal wind, 500 hPa: median wind speed ";
  const std::string angle = "geostrophic angle: record 3, Zonal wind, 500 hPa: median angle ";
  const std::string of_30 = " over 30 points; limit ";
  const struct {
    const char* what;
    std::function<void(Fixture&)> spoil;
    std::vector<std::string> lines;
  } cases[] = {
      {"500 hPa winds 1.3 times as strong",
       winds(1.3f),
       {speed + "1.3 times the geostrophic speed of the heights" + of_30 + "0.75 to 1.15"}},
      {"500 hPa winds 0.6 times as strong",
       winds(0.6f),
       {speed + "0.6 times the geostrophic speed of the heights" + of_30 + "0.75 to 1.15"}},
      {"u and v swapped at 500 hPa",
       [](Fixture& f) {
         for (int32_t j = 1; j <= f.ny; ++j)
           for (int32_t i = 1; i <= f.nx; ++i) std::swap(f.at(3, i, j), f.at(6, i, j));
       },
       {angle + "46.0331 degrees between the wind and the geostrophic wind" + of_30 + "at most 20 degrees"}},
      {"v of the wrong sign at 500 hPa",
       [](Fixture& f) { each_point(f, 6, [](float v) { return -v; }); },
       {angle + "43.9669 degrees between the wind and the geostrophic wind" + of_30 + "at most 20 degrees"}},
      {"500 hPa heights tilted 300 m up and down across the grid",
       [](Fixture& f) {
         for (int32_t j = 1; j <= f.ny; ++j)
           for (int32_t i = 1; i <= f.nx; ++i) f.at(9, i, j) += 100.0f * static_cast<float>(j - 4);
       },
       {speed + "1.95722 times the geostrophic speed of the heights" + of_30 + "0.75 to 1.15",
        angle + "25.1266 degrees between the wind and the geostrophic wind" + of_30 + "at most 20 degrees"}},
      // Friction slows and turns the wind near the ground: 1000 hPa is not judged.
      {"1000 hPa winds half as strong and turned",
       [](Fixture& f) {
         for (int32_t j = 1; j <= f.ny; ++j)
           for (int32_t i = 1; i <= f.nx; ++i) {
             const float u = f.at(1, i, j), v = f.at(4, i, j);
             f.at(1, i, j) = 0.5f * (u - v), f.at(4, i, j) = 0.5f * (u + v);
           }
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = northern();
    c.spoil(f);
    EXPECT_EQ(failures(checked(f)), c.lines);
  }
}

// Near the equator f vanishes and the winds are not geostrophic: the rows
// within 20 degrees of it are left out, however many they are.
TEST(BalanceChecks, RowsNearTheEquatorAreLeftOut) {
  // 12 x 13 points from 16S to 32N: interior rows 12S to 28N, three of them
  // poleward of 20 degrees, with 30 points.
  const ContentReport r = checked(balanced_fixture(12, 13, -16000, 4000));
  EXPECT_EQ(failures(r), std::vector<std::string>{});
  EXPECT_EQ(r.warnings, std::vector<std::string>{});
  int judged = 0;
  for (const CheckResult& c : r.results) {
    if (c.check != Check::kGeostrophicSpeed) continue;
    ++judged;
    EXPECT_NEAR(*c.worst, 1.0, 1e-4) << describe(c);
    EXPECT_NE(describe(c).find(" over 30 points;"), std::string::npos) << describe(c);
  }
  EXPECT_EQ(judged, 2);
}

TEST(BalanceChecks, AGridItCannotJudgeSaysSoOnceAndPasses) {
  const std::string head = "fx.MULwrk.gdsinfo: the balance of wind and height is not checked: ";
  const struct {
    const char* what;
    Fixture fixture;
    std::string why;
  } cases[] = {
      {"within 20 degrees of the equator", balanced_fixture(8, 7, -12000, 4000),
       "no grid point lies 20 degrees or more from the equator with neighbours on all four sides; the check "
       "needs 20"},
      {"too small: 4 x 6 points", balanced_fixture(4, 6, 30000, 4000),
       "only 8 grid points lie 20 degrees or more from the equator with neighbours on all four sides; the "
       "check "
       "needs 20"},
      {"two rows of 9 points poleward of 20 degrees", balanced_fixture(11, 6, 8000, 4000),
       "only 18 grid points lie 20 degrees or more from the equator with neighbours on all four sides; the "
       "check needs 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ContentReport r = checked(c.fixture);
    EXPECT_EQ(failures(r), std::vector<std::string>{});
    EXPECT_EQ(r.warnings, std::vector<std::string>{head + c.why});
  }
}

TEST(BalanceChecks, NoLatitudeLongitudeGridNoCheck) {
  GridInfo g;
  g.kgds[1] = 3, g.kgds[2] = 8, g.kgds[3] = 7;
  EXPECT_EQ(balance_grid(g).skipped, "grid type 3 is not a latitude/longitude grid");
  g.kgds[1] = 0, g.kgds[9] = 5000, g.kgds[10] = 0;
  EXPECT_EQ(balance_grid(g).skipped, "a grid step is 0");
}

}  // namespace
}  // namespace i2m::inspect::testing
