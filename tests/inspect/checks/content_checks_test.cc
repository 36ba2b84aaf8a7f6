// The content checks on the clean fixture, spoilt one way at a time: the
// first failing check is the one named, and points the converter leaves
// missing are counted without failing.
#include "inspect/checks/content_checks.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "checks/checked.h"
#include "fixture.h"

namespace i2m::inspect::testing {
namespace {

// The fixture's 4 x 3 points near 11 N leave the balance check nothing to judge.
const std::string kBalanceSkipped =
    "fx.MULwrk.gdsinfo: the balance of wind and height is not checked: no grid point lies 20 degrees or more"
    " from the equator with neighbours on all four sides; the check needs 20";

void fill(Fixture& f, int64_t record, float v) {
  each_point(f, record, [v](float) { return v; });
}

// Records of the fixture (nz = 3): ht 7-9, qnew2 10-12, tp 13-15, slots 16-27.
TEST(ContentChecks, CleanFixturePassesWithTheBalanceSkipped) {
  const ContentReport r = checked(clean_fixture());
  EXPECT_EQ(failures(r), std::vector<std::string>{});
  EXPECT_EQ(r.warnings, std::vector<std::string>{kBalanceSkipped});
  EXPECT_EQ(r.stats.size(), 27u);
}

TEST(ContentChecks, EachSpoilNamesItsCheck) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(Fixture&)> spoil;
    std::string first;
  } cases[] = {
      {"temperature in Celsius at one point", [](Fixture& f) { f.at(13, 2, 2) = 15.0f; },
       "range: record 13, Temperature, 1000 hPa: 1 of 12 points, worst 15 K at (2, 2); limit 150 to 350 K"},
      {"negative specific humidity", [](Fixture& f) { f.at(11, 1, 3) = -0.001f; },
       "range: record 11, Specific humidity, 850 hPa: 1 of 12 points, worst -0.001 kg/kg at (1, 3);"
       " limit 0 to 0.05 kg/kg"},
      {"land-sea mask between 0 and 1", [](Fixture& f) { f.at(16, 4, 1) = 0.5f; },
       "range: record 16, Land-sea mask, slot 1: 1 of 12 points, worst 0.5 at (4, 1); limit 0 or 1"},
      {"soil moisture above the cap", [](Fixture& f) { f.at(27, 1, 1) = 0.7f; },
       "range: record 27, Soil Moisture layer 4, slot 12: 1 of 12 points, worst 0.7 at (1, 1); limit 0 to "
       "0.6"},
      {"heights in geopotential", [](Fixture& f) { f.at(9, 3, 3) *= 9.80665f; },
       "range: record 9, Geopotential height, 500 hPa: 1 of 12 points, worst 55240.9 m at (3, 3);"
       " limit 2721.39 to 7822.54 m"},
      {"height below the level beneath", [](Fixture& f) { f.at(8, 2, 1) = 80.0f; },
       "height order: record 8, Geopotential height, 1000 to 850 hPa: 1 of 12 points, worst -41 m at (2, 1);"
       " limit above the level beneath"},
      {"layer too thick for its temperature", [](Fixture& f) { f.at(9, 1, 2) += 1000.0f; },
       "thickness: record 9, Geopotential height, 850 to 500 hPa: 1 of 12 points, worst 0.245288 at (1, 2);"
       " limit relative difference from the hypsometric thickness within 0.15"},
      {"levels out of order", [](Fixture& f) { f.pr[2] = 900.0f; },
       "levels: level pressures: 1 of 2 levels, worst 900 hPa at level 3; limit each below the level "
       "beneath"},
      {"level below the ground of any atmosphere", [](Fixture& f) { f.pr[0] = 1200.0f; },
       "levels: level pressures: 1 of 3 levels, worst 1200 hPa at level 1; limit at most 1100 hPa"},
      {"surface pressure all 0.0", [](Fixture& f) { fill(f, 18, 0.0f); },
       "missing: record 18, Surface Pressure, slot 3: 12 of 12 points, the first at (1, 1);"
       " limit a value at 1 % of the points or more"},
      {"a NaN comes before a bound", [nan](Fixture& f) { f.at(15, 4, 3) = nan, f.at(13, 1, 1) = 900.0f; },
       "not-a-number: record 15, Temperature, 500 hPa: 1 of 12 points, the first at (4, 3);"
       " limit a number at every point"},
      {"last longitude one step off (nx one short)", [](Fixture& f) { f.kgds[7] = -16000; },
       "grid: last grid point: kgds(8) = -16000 is not kgds(5) + (nx - 1) * kgds(9) = -17000"
       " (modulo 360 degrees); limit less than half a grid step (0.5 degrees)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = clean_fixture();
    c.spoil(f);
    const std::vector<std::string> lines = failures(checked(f));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.first);
  }
}

// A whole level or layer a little off passes every check of a point, and
// fails the check of its median; each case gives every failing line.
TEST(ContentChecks, LevelWideFaultsNameTheirLevel) {
  const struct {
    const char* what;
    std::function<void(Fixture&)> spoil;
    std::vector<std::string> lines;
  } cases[] = {
      {"air at 500 hPa holding 2.7 times its saturation value",
       [](Fixture& f) { f.at(12, 2, 2) = 0.0045f; },
       {"saturation: record 12, Specific humidity, 500 hPa: 1 of 12 points, worst 2.23227 times saturation at"
        " (2, 2); limit at most 1.05 times saturation over water at the point's T and p, in the cold as a"
        " humidity over ice reads it"}},
      {"the 850 to 500 hPa layer 3 % too thick",
       [&](Fixture& f) {
         for (int32_t j = 1; j <= f.ny; ++j)
           for (int32_t i = 1; i <= f.nx; ++i) f.at(9, i, j) += 0.03f * (f.at(9, i, j) - f.at(8, i, j));
       },
       {"thickness median: record 9, Geopotential height, 850 to 500 hPa: median relative difference from the"
        " hypsometric thickness 0.0305901 over 12 points; limit within 0.015"}},
      {"the 500 hPa temperatures of a level higher up, where the air holds less",
       [&](Fixture& f) { each_point(f, 15, [](float t) { return t - 40.0f; }); },
       {"saturation: record 12, Specific humidity, 500 hPa: 12 of 12 points, worst 31.4169 times saturation"
        " at (4, 3); limit at most 1.05 times saturation over water at the point's T and p, in the cold as a"
        " humidity over ice reads it",
        "thickness median: record 9, Geopotential height, 850 to 500 hPa: median relative difference from the"
        " hypsometric thickness 0.0816453 over 12 points; limit within 0.015",
        "lapse: record 15, Temperature, 850 to 500 hPa: -16.9601 K/km between the level medians 279.25 K and"
        " 214.25 K; limit -10 to 8 K/km"}},
      {"the 850 hPa heights 150 m too high",
       [&](Fixture& f) { each_point(f, 8, [](float z) { return z + 150.0f; }); },
       {"thickness median: record 8, Geopotential height, 1000 to 850 hPa: median relative difference from "
        "the"
        " hypsometric thickness 0.107446 over 12 points; limit within 0.015",
        "thickness median: record 9, Geopotential height, 850 to 500 hPa: median relative difference from the"
        " hypsometric thickness -0.0355924 over 12 points; limit within 0.015",
        "height step: record 8, Geopotential height, 850 hPa: the step of the level medians to 500 hPa, per"
        " unit of ln p, is 0.816737 times the step from 1000 hPa; limit 0.85 to 1.15"}},
      // 0 m/s over 0 m/s: a ratio that is no number fails.
      {"every wind calm",
       [&](Fixture& f) {
         for (int64_t r = 1; r <= 6; ++r) each_point(f, r, [](float) { return 0.0f; });
       },
       {"wind speed: record 2, Zonal wind, 850 hPa: median speed 0 m/s, NaN times the geometric mean of the "
        "0 "
        "and 0 m/s of the levels beneath and above; limit 0.4 to 2"}},
      {"the 850 hPa wind four times as strong",
       [&](Fixture& f) {
         each_point(f, 2, [](float u) { return 4.0f * u; });
         each_point(f, 5, [](float v) { return 4.0f * v; });
       },
       {"wind speed: record 2, Zonal wind, 850 hPa: median speed 91.9484 m/s, 4.45843 times the geometric "
        "mean"
        " of the 12.8218 and 33.1724 m/s of the levels beneath and above; limit 0.4 to 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = clean_fixture();
    c.spoil(f);
    EXPECT_EQ(failures(checked(f)), c.lines);
  }
}

TEST(ContentChecks, MissingByDesignIsNoFailure) {
  Fixture f = clean_fixture();
  for (int64_t s = 20; s <= 27; ++s) fill(f, s, 0.0f);  // soil cells left empty, as over the sea
  f.at(21, 2, 2) = -99999.0f;                           // a flagged soil slot keeps its flags
  f.at(11, 3, 1) = -99999.0f;                           // q where temperature or humidity was missing
  f.at(17, 1, 2) = 0.0f;                                // a flagged sea-level pressure
  const ContentReport r = checked(f);
  EXPECT_EQ(failures(r), std::vector<std::string>{});
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{
                kBalanceSkipped,
                "fx.MULwrk: record 11 (Specific humidity, 850 hPa): 1 of 12 points missing (-99999.0)",
                "fx.MULwrk: record 17 (M S L Pressure, slot 2): 1 of 12 points missing (0.0)",
            }));
  EXPECT_EQ(r.stats[10].missing, 1);
}

TEST(ContentChecks, MissingPointsAreLeftOutOfTheLayerChecks) {
  Fixture f = clean_fixture();
  f.at(8, 2, 2) = -99999.0f;   // the height between two layers
  f.at(14, 3, 3) = -99999.0f;  // a temperature
  const ContentReport r = checked(f);
  EXPECT_EQ(failures(r), std::vector<std::string>{});
  for (const CheckResult& c : r.results) {
    if (c.check == Check::kHeightOrder) {
      EXPECT_EQ(c.of, 11) << describe(c);
    } else if (c.check == Check::kThickness) {
      EXPECT_EQ(c.of, 10) << describe(c);
    } else if (c.check == Check::kSaturation && c.record == 11) {
      EXPECT_EQ(c.of, 11) << describe(c);  // humidity at 850 hPa, one temperature missing
    }
  }
}

TEST(ContentChecks, LastPointOffByLessThanHalfAStepIsAWarning) {
  Fixture f = clean_fixture();
  f.kgds[6] = 12400;
  const ContentReport r = checked(f);
  EXPECT_EQ(failures(r), std::vector<std::string>{});
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "fx.MULwrk.gdsinfo: kgds(7) = 12400 is not kgds(4) + (ny - 1) * kgds(10) = 12000",
                            kBalanceSkipped}));
}

}  // namespace
}  // namespace i2m::inspect::testing
