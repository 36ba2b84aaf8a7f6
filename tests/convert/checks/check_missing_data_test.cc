#include "convert/checks/check_missing_data.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "format/constants.h"

namespace i2m {
namespace {

constexpr const char* kCheckLine = " Check for any missing data\n";

using Field = Array;
constexpr Field kFields3d[] = {Array::ht, Array::uw, Array::vw, Array::tp, Array::rh};

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

std::vector<uint32_t> bits(const float* v, std::size_t n) {
  std::vector<uint32_t> b(n);
  std::memcpy(b.data(), v, n * sizeof(float));
  return b;
}

// The values at (1, 1) of a 4 × 3 grid's levels, ordinary everywhere, as
// the input reader leaves them: a missing value is kMissing.
struct Grid {
  RunConfig cfg;
  WorkArrays wa;

  explicit Grid(std::vector<float> pr = {1000.0f, 925.0f, 850.0f}) {
    cfg.nx = 4;
    cfg.ny = 3;
    cfg.nz = static_cast<int32_t>(pr.size());
    wa = make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
    for (std::size_t k = 0; k < pr.size(); ++k) {
      wa.pr()[k] = pr[k];
      wa.ht11()[k] = 100.0f + static_cast<float>(k);
      wa.tp11()[k] = 250.0f + static_cast<float>(k);
      wa.uw11()[k] = 5.0f;
      wa.vw11()[k] = -5.0f;
      wa.rh11()[k] = 40.0f + static_cast<float>(k);
      wa.q11()[k] = 0.001f;
      wa.rh_from()[k] = static_cast<int32_t>(k + 1);
    }
  }
  // Field f at grid point (1, 1) of level k.
  float& at(Field f, int k) { return wa[f][k - 1]; }
  std::vector<int32_t> rh_from() const { return {wa.rh_from(), wa.rh_from() + wa.nlev()}; }
  std::string run() {
    std::ostringstream out;
    check_missing_data(cfg, wa, out);
    return out.str();
  }
  // Runs the stage expecting a data stop; returns the console text.
  std::string run_to_stop() {
    std::ostringstream out;
    EXPECT_THROW(check_missing_data(cfg, wa, out), DataStop);
    return out.str();
  }
};

TEST(CheckMissingData, UpstreamFlagIsTheSinglePrecisionValue) {
  EXPECT_EQ(bits(kUpstreamFlag), 0x6258d19au);
  EXPECT_NE(static_cast<double>(kUpstreamFlag), 9.999e20);
}

TEST(CheckMissingData, CleanInputWritesOneLineAndChangesNothing) {
  Grid g;
  // A not-a-number is never missing.
  for (Field f : kFields3d) g.at(f, 2) = std::nanf("");
  g.at(Array::q, 2) = std::nanf("");
  std::vector<std::vector<uint32_t>> before;
  for (std::size_t a = 0; a < static_cast<std::size_t>(Array::count); ++a)
    before.push_back(bits(g.wa[static_cast<Array>(a)], g.wa.nlev()));

  EXPECT_EQ(g.run(), kCheckLine);
  for (std::size_t a = 0; a < static_cast<std::size_t>(Array::count); ++a)
    EXPECT_EQ(bits(g.wa[static_cast<Array>(a)], g.wa.nlev()), before[a]) << a;
  EXPECT_EQ(g.rh_from(), (std::vector<int32_t>{1, 2, 3}));
}

TEST(CheckMissingData, LandSeaMaskBecomesZeroOrOne) {
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {
      {0.05f, 0.0f}, {-3.0f, 0.0f}, {kMissing, 0.0f}, {-0.0f, 0.0f}, {std::nextafter(0.1f, 0.0f), 0.0f},
      {0.1f, 1.0f},  {0.5f, 1.0f},  {1.0f, 1.0f},     {7.0f, 1.0f},  {kUpstreamFlag, 1.0f},
  };
  float lsm[std::size(cases) + 1];
  for (std::size_t p = 0; p < std::size(cases); ++p) lsm[p] = cases[p].in;
  lsm[std::size(cases)] = std::nanf("");
  reduce_mask(lsm, std::size(lsm));
  for (std::size_t p = 0; p < std::size(cases); ++p)
    EXPECT_EQ(bits(lsm[p]), bits(cases[p].out)) << cases[p].in;
  EXPECT_TRUE(std::isnan(lsm[std::size(cases)]));
}

struct Missing {
  Field field;
  int level;
};

struct StopCase {
  std::vector<Missing> missing;  // each at (1, 1)
  const char* line;
};

TEST(CheckMissingData, MissingLevelStopsWithItsLine) {
  const StopCase cases[] = {
      {{{Array::ht, 1}}, " Height data missing at level:    1000.00000    \n"},
      {{{Array::tp, 2}}, " Temperature data missing at level:    925.000000    \n"},
      {{{Array::uw, 3}}, " U-wind data missing at level:    850.000000    \n"},
      {{{Array::vw, 2}}, " V-wind data missing at level:    925.000000    \n"},
      {{{Array::q, 3}}, " Spec. Humid. data missing at level:    850.000000    \n"},
      // The first test that holds decides.
      {{{Array::ht, 2}, {Array::tp, 2}}, " Height data missing at level:    925.000000    \n"},
      {{{Array::tp, 1}, {Array::uw, 1}}, " Temperature data missing at level:    1000.00000    \n"},
      {{{Array::uw, 2}, {Array::vw, 2}, {Array::q, 2}}, " U-wind data missing at level:    925.000000    \n"},
      {{{Array::vw, 3}, {Array::q, 3}}, " V-wind data missing at level:    850.000000    \n"},
      // Levels are taken from the bottom up.
      {{{Array::tp, 2}, {Array::ht, 3}}, " Temperature data missing at level:    925.000000    \n"},
      {{{Array::q, 1}, {Array::ht, 2}}, " Spec. Humid. data missing at level:    1000.00000    \n"},
  };
  for (const StopCase& c : cases) {
    Grid g;
    for (const Missing& m : c.missing) g.at(m.field, m.level) = kMissing;
    EXPECT_EQ(g.run_to_stop(), std::string(kCheckLine) + c.line);
  }
}

TEST(CheckMissingData, MissingHumidityAtTopIsPatchedOnce) {
  Grid g({1000.0f, 925.0f, 850.0f, 700.0f});
  g.at(Array::rh, 3) = kMissing;
  g.at(Array::rh, 4) = kMissing;
  EXPECT_EQ(g.run(), std::string(kCheckLine) +
                         " RH data missing at level:    850.000000    \n"
                         " Calling RH patch.\n"
                         " checking RH at lev=    850.000000    \n"
                         " checking RH at lev=    925.000000    \n"
                         " Copying         925  mb to         850  mb.\n"
                         " Copying         850  mb to         700  mb.\n");
  EXPECT_EQ(g.rh_from(), (std::vector<int32_t>{1, 2, 2, 2}));
}

TEST(CheckMissingData, PatchedLevelSkipsItsOtherTests) {
  // Humidity and zonal wind missing at level 1: the patch runs and the wind
  // of that level is not tested.
  Grid g;
  g.at(Array::rh, 1) = kMissing;
  g.at(Array::uw, 1) = kMissing;
  const std::string patched = std::string(kCheckLine) +
                              " RH data missing at level:    1000.00000    \n"
                              " Calling RH patch.\n"
                              " Copying         925  mb to        1000  mb.\n";
  EXPECT_EQ(g.run(), patched);
  EXPECT_EQ(g.rh_from(), (std::vector<int32_t>{2, 2, 3}));

  // A missing wind at a later level still stops the run.
  Grid h;
  h.at(Array::rh, 1) = kMissing;
  h.at(Array::uw, 1) = kMissing;
  h.at(Array::uw, 2) = kMissing;
  EXPECT_EQ(h.run_to_stop(), patched + " U-wind data missing at level:    925.000000    \n");
}

TEST(CheckMissingData, UnrepairableHumidityStopsInThePatch) {
  Grid middle;
  middle.at(Array::rh, 2) = kMissing;
  EXPECT_EQ(middle.run_to_stop(), std::string(kCheckLine) +
                                      " RH data missing at level:    925.000000    \n"
                                      " Calling RH patch.\n"
                                      " RH patch did not work.\n");
  Grid everywhere;
  for (int k = 1; k <= 3; ++k) everywhere.at(Array::rh, k) = kMissing;
  EXPECT_EQ(everywhere.run_to_stop(), std::string(kCheckLine) +
                                          " RH data missing at level:    1000.00000    \n"
                                          " Calling RH patch.\n"
                                          " RH patch did not work.\n");
}

TEST(CheckMissingData, NoLevelsWritesTheLineAlone) {
  for (int32_t nz : {0, -1}) {
    Grid g(std::vector<float>{});
    g.cfg.nz = nz;
    EXPECT_EQ(g.run(), kCheckLine);
  }
}

}  // namespace
}  // namespace i2m
