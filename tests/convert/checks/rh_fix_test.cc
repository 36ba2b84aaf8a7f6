#include "convert/checks/rh_fix.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "convert/checks/check_missing_data.h"

namespace i2m {
namespace {

constexpr int32_t kNx = 3;
constexpr int32_t kNy = 2;
constexpr std::size_t kNxy = kNx * kNy;

// A humidity profile whose level k holds 10·k + p at point p (from 0); a
// flagged level holds the flag at (1, 1) and its ordinary values elsewhere.
struct Profile {
  std::vector<float> pr;
  std::vector<float> field;

  Profile(std::vector<float> pressures, std::initializer_list<int> flagged)
      : pr(std::move(pressures)), field(pr.size() * kNxy) {
    for (std::size_t k = 1; k <= pr.size(); ++k)
      for (std::size_t p = 0; p < kNxy; ++p) at(k, p) = static_cast<float>(10 * k + p);
    for (int k : flagged) at(k, 0) = kMissing;
  }
  int32_t nz() const { return static_cast<int32_t>(pr.size()); }
  float& at(std::size_t k, std::size_t p) { return field[(k - 1) * kNxy + p]; }
  std::vector<uint32_t> bits(std::size_t k) const {
    std::vector<uint32_t> b(kNxy);
    std::memcpy(b.data(), field.data() + (k - 1) * kNxy, kNxy * sizeof(float));
    return b;
  }
  std::string run() {
    std::ostringstream out;
    rh_fix(kNx, kNy, nz(), field.data(), pr.data(), out);
    return out.str();
  }
};

TEST(RhFix, MissingBottomLevelsCopiedDownwardFromLowestPresentLevel) {
  Profile p({1000.0f, 925.0f, 850.0f}, {1, 2});
  EXPECT_EQ(p.run(),
            " Copying         850  mb to         925  mb.\n"
            " Copying         925  mb to        1000  mb.\n");
  EXPECT_EQ(p.bits(1), p.bits(3));
  EXPECT_EQ(p.bits(2), p.bits(3));
  EXPECT_EQ(p.at(3, 5), 35.0f);
}

TEST(RhFix, MissingTopLevelReportsEachLevelSearched) {
  struct Case {
    const char* what;
    Profile profile;
    const char* console;  // one line for each level searched, then the copies
    std::size_t source;   // the level copied into every one above it
  };
  Case cases[] = {
      {"top level", Profile({100.0f, 20.0f, 10.0f}, {3}),
       " checking RH at lev=    20.0000000    \n"
       " Copying          20  mb to          10  mb.\n",
       2},
      {"top two levels", Profile({1000.0f, 850.0f, 500.0f, 250.0f}, {3, 4}),
       " checking RH at lev=    500.000000    \n"
       " checking RH at lev=    850.000000    \n"
       " Copying         850  mb to         500  mb.\n"
       " Copying         500  mb to         250  mb.\n",
       2},
      {"all but level 1", Profile({1000.0f, 925.0f, 850.0f}, {2, 3}),
       " checking RH at lev=    925.000000    \n"
       " checking RH at lev=    1000.00000    \n"
       " Copying        1000  mb to         925  mb.\n"
       " Copying         925  mb to         850  mb.\n",
       1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Profile before = c.profile;
    EXPECT_EQ(c.profile.run(), c.console);
    for (std::size_t k = 1; k <= c.source; ++k) EXPECT_EQ(c.profile.bits(k), before.bits(k)) << "level " << k;
    for (std::size_t k = c.source + 1; k <= c.profile.pr.size(); ++k)
      EXPECT_EQ(c.profile.bits(k), c.profile.bits(c.source)) << "level " << k;
  }
}

TEST(RhFix, BottomThenTop) {
  Profile p({1000.0f, 850.0f, 500.0f, 250.0f}, {1, 4});
  EXPECT_EQ(p.run(),
            " Copying         850  mb to        1000  mb.\n"
            " checking RH at lev=    500.000000    \n"
            " Copying         500  mb to         250  mb.\n");
  EXPECT_EQ(p.bits(1), p.bits(2));
  EXPECT_EQ(p.bits(4), p.bits(3));
  EXPECT_NE(p.bits(2), p.bits(3));
}

TEST(RhFix, NotANumberAtFirstPointCountsAsPresent) {
  Profile p({1000.0f, 925.0f, 850.0f}, {1, 3});
  p.at(2, 0) = std::nanf("");
  EXPECT_EQ(p.run(),
            " Copying         925  mb to        1000  mb.\n"
            " checking RH at lev=    925.000000    \n"
            " Copying         925  mb to         850  mb.\n");
  EXPECT_EQ(p.bits(1), p.bits(2));
  EXPECT_EQ(p.bits(3), p.bits(2));
}

TEST(RhFix, OnlyTheFirstPointDecides) {
  // Flags elsewhere are neither repaired nor reported.
  Profile p({1000.0f, 925.0f, 850.0f}, {});
  p.at(1, 1) = kMissing;
  p.at(3, 5) = kMissing;
  const std::vector<float> before = p.field;
  EXPECT_EQ(p.run(), "");
  EXPECT_EQ(p.field, before);
}

TEST(RhFix, UnrepairableProfileStops) {
  struct Case {
    const char* what;
    Profile profile;
    const char* console;
    bool copied;
  };
  Case cases[] = {
      {"interior level", Profile({1000.0f, 925.0f, 850.0f, 700.0f, 500.0f}, {3}), " RH patch did not work.\n",
       false},
      {"every level", Profile({1000.0f, 925.0f, 850.0f}, {1, 2, 3}), " RH patch did not work.\n", false},
      {"single level", Profile({1000.0f}, {1}), " RH patch did not work.\n", false},
      {"bottom and interior", Profile({1000.0f, 925.0f, 850.0f, 700.0f}, {1, 3}),
       " Copying         925  mb to        1000  mb.\n"
       " RH patch did not work.\n",
       true},
  };
  for (Case& c : cases) {
    const std::vector<float> before = c.profile.field;
    std::ostringstream out;
    EXPECT_THROW(rh_fix(kNx, kNy, c.profile.nz(), c.profile.field.data(), c.profile.pr.data(), out), DataStop)
        << c.what;
    EXPECT_EQ(out.str(), c.console) << c.what;
    EXPECT_EQ(c.profile.field != before, c.copied) << c.what;
  }
}

TEST(RhFix, NothingToDoWithoutFlaggedLevels) {
  Profile p({500.0f}, {});
  EXPECT_EQ(p.run(), "");
  std::ostringstream out;
  for (int32_t nz : {0, -1}) rh_fix(kNx, kNy, nz, nullptr, nullptr, out);
  EXPECT_EQ(out.str(), "");
}

TEST(RhFix, PressuresRoundToNearestHalvesAwayFromZero) {
  struct Case {
    float pressure;
    const char* printed;  // 11 columns
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {912.5f, "        913"},        {912.49f, "        912"}, {0.5f, "          1"},
      {0.49999997f, "          0"},   {-0.5f, "         -1"},   {-912.5f, "       -913"},
      {2147483520.0f, " 2147483520"},  // the largest float below 2^31
      {2147483648.0f, " 2147483647"}, {inf, " 2147483647"},     {-2147483648.0f, "-2147483648"},
      {-3.0e9f, "-2147483648"},       {-inf, "-2147483648"},    {std::nanf(""), "-2147483648"},
  };
  for (const Case& c : cases) {
    Profile p({1000.0f, c.pressure}, {1});
    EXPECT_EQ(p.run(), std::string(" Copying ") + c.printed + "  mb to        1000  mb.\n") << c.pressure;
  }
}

}  // namespace
}  // namespace i2m
