#include "convert/checks/rh_fix.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "format/constants.h"

namespace i2m {
namespace {

// A humidity profile whose level k holds 10·k at grid point (1, 1), or the
// flag; each level takes its humidity from itself until the patch says
// otherwise.
struct Profile {
  std::vector<float> pr;
  std::vector<float> rh11;
  std::vector<int32_t> from;

  Profile(std::vector<float> pressures, std::initializer_list<int> flagged)
      : pr(std::move(pressures)), rh11(pr.size()), from(pr.size()) {
    for (std::size_t k = 1; k <= pr.size(); ++k) {
      rh11[k - 1] = static_cast<float>(10 * k);
      from[k - 1] = static_cast<int32_t>(k);
    }
    for (int k : flagged) rh11[k - 1] = kMissing;
  }
  int32_t nz() const { return static_cast<int32_t>(pr.size()); }
  // Level k is now all of level `source`: its value at (1, 1) and the level
  // it is read from.
  ::testing::AssertionResult copy_of(std::size_t k, std::size_t source) const {
    if (from[k - 1] == static_cast<int32_t>(source) && rh11[k - 1] == rh11[source - 1])
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "level " << k << " takes level " << from[k - 1] << " ("
                                         << rh11[k - 1] << "), not level " << source;
  }
  std::string run() {
    std::ostringstream out;
    rh_fix(nz(), rh11.data(), from.data(), pr.data(), out);
    return out.str();
  }
};

TEST(RhFix, MissingBottomLevelsCopiedDownwardFromLowestPresentLevel) {
  Profile p({1000.0f, 925.0f, 850.0f}, {1, 2});
  EXPECT_EQ(p.run(),
            " Copying         850  mb to         925  mb.\n"
            " Copying         925  mb to        1000  mb.\n");
  EXPECT_TRUE(p.copy_of(1, 3));
  EXPECT_TRUE(p.copy_of(2, 3));
  EXPECT_TRUE(p.copy_of(3, 3));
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
    EXPECT_EQ(c.profile.run(), c.console);
    for (std::size_t k = 1; k <= c.source; ++k) EXPECT_TRUE(c.profile.copy_of(k, k));
    for (std::size_t k = c.source + 1; k <= c.profile.pr.size(); ++k)
      EXPECT_TRUE(c.profile.copy_of(k, c.source));
  }
}

TEST(RhFix, BottomThenTop) {
  Profile p({1000.0f, 850.0f, 500.0f, 250.0f}, {1, 4});
  EXPECT_EQ(p.run(),
            " Copying         850  mb to        1000  mb.\n"
            " checking RH at lev=    500.000000    \n"
            " Copying         500  mb to         250  mb.\n");
  EXPECT_TRUE(p.copy_of(1, 2));
  EXPECT_TRUE(p.copy_of(2, 2));
  EXPECT_TRUE(p.copy_of(3, 3));
  EXPECT_TRUE(p.copy_of(4, 3));
}

TEST(RhFix, NotANumberAtFirstPointCountsAsPresent) {
  Profile p({1000.0f, 925.0f, 850.0f}, {1, 3});
  p.rh11[1] = std::nanf("");
  EXPECT_EQ(p.run(),
            " Copying         925  mb to        1000  mb.\n"
            " checking RH at lev=    925.000000    \n"
            " Copying         925  mb to         850  mb.\n");
  EXPECT_EQ(p.from, (std::vector<int32_t>{2, 2, 2}));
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
    const std::vector<int32_t> before = c.profile.from;
    std::ostringstream out;
    EXPECT_THROW(
        rh_fix(c.profile.nz(), c.profile.rh11.data(), c.profile.from.data(), c.profile.pr.data(), out),
        DataStop)
        << c.what;
    EXPECT_EQ(out.str(), c.console) << c.what;
    EXPECT_EQ(c.profile.from != before, c.copied) << c.what;
  }
}

TEST(RhFix, NothingToDoWithoutFlaggedLevels) {
  Profile p({500.0f}, {});
  EXPECT_EQ(p.run(), "");
  std::ostringstream out;
  for (int32_t nz : {0, -1}) rh_fix(nz, nullptr, nullptr, nullptr, out);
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
