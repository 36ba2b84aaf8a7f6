#include "common/listout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace i2m {
namespace {

// Expected forms as a Fortran list-directed write prints each 4-byte value.
struct RealCase {
  float value;
  const char* text;
};

TEST(FormatReal, MatchesListDirectedWrite) {
  const float inf = std::numeric_limits<float>::infinity();
  const RealCase cases[] = {
      {0.0f, "  0.00000000    "},
      {-0.0f, " -0.00000000    "},
      {1000.0f, "  1000.00000    "},
      {-1000.0f, " -1000.00000    "},
      {0.1f, " 0.100000001    "},
      {0.01f, "  9.99999978E-03"},
      {1.0e10f, "  1.00000000E+10"},
      {-1.0e-20f, " -9.99999968E-21"},
      {999999936.0f, "  999999936.    "},
      {123456789.0f, "  123456792.    "},
      {1.0e9f, "  1.00000000E+09"},
      {1.0e-40f, "  9.99994610E-41"},
      {9.999e20f, "  9.99900026E+20"},
      {-99999.0f, " -99999.0000    "},
      {std::nanf(""), "             NaN"},
      {inf, "        Infinity"},
      {-inf, "       -Infinity"},
      {0.099999994f, "  9.99999940E-02"},
      {0.99999994f, " 0.999999940    "},
      {9.99999905f, "  9.99999905    "},
      {std::numeric_limits<float>::max(), "  3.40282347E+38"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(format_real(c.value), c.text) << c.value;
}

TEST(ListLine, SeparatesItemsLikeListDirectedWrite) {
  EXPECT_EQ(ListLine().str(), "\n");
  EXPECT_EQ(ListLine().text("abc").str(), " abc\n");
  EXPECT_EQ(ListLine().text("").str(), " \n");
  EXPECT_EQ(ListLine().integer(5).text("abc").text("def").integer(6).real(1.5f).str(),
            "           5 abcdef           6   1.50000000    \n");
  EXPECT_EQ(ListLine().text("abc").integer(5).str(), " abc           5\n");
  EXPECT_EQ(ListLine().integer(-2147483647 - 1).str(), " -2147483648\n");
  EXPECT_EQ(ListLine().integer(26).text(" => Number of Levels").str(), "          26  => Number of Levels\n");
  EXPECT_EQ(ListLine().text("writing these sfc values to the ").text("MULwrk ").text(" file...").str(),
            " writing these sfc values to the MULwrk  file...\n");
}

}  // namespace
}  // namespace i2m
