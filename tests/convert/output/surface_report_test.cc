#include "convert/output/surface_report.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "common/listout.h"

namespace i2m {
namespace {

// The samples of a stack whose value at slot k, point (i, j) is
// 10000·k + 100·j + i, taken at the report's points as the work file's
// writer takes them.
struct Stack {
  RunConfig cfg;
  WorkArrays wa;
  Stack(int32_t nx, int32_t ny) : wa(make_work_arrays(nx, ny, 1)) {
    cfg.nx = nx;
    cfg.ny = ny;
    cfg.nz = 1;
    const std::array<std::size_t, 2> points = report_points(cfg);
    for (std::size_t n = 0; n < 2; ++n) {
      const std::size_t i = points[n] % static_cast<std::size_t>(nx) + 1;
      const std::size_t j = points[n] / static_cast<std::size_t>(nx) + 1;
      for (int k = 1; k <= 12; ++k)
        wa.samples()[n * 12 + k - 1] = static_cast<float>(10000 * k + 100 * j + i);
    }
  }
  std::string report() const {
    std::ostringstream out;
    report_surface_values(cfg, wa, out);
    return out.str();
  }
};

TEST(SurfaceReport, TenBySevenSamplesFiveThreeAndSevenFive) {
  EXPECT_EQ(Stack(10, 7).report(),
            " writing these sfc values to the MULwrk  file...\n"
            " field, value            1   10305.0000    \n"
            " field, value            2   20305.0000    \n"
            " field, value            3   30305.0000    \n"
            " field, value            4   40305.0000    \n"
            " field, value            5   50305.0000    \n"
            " field, value            6   60305.0000    \n"
            " field, value            7   70305.0000    \n"
            " field, value            8   80305.0000    \n"
            " field, value            9   90305.0000    \n"
            " field, value           10   100305.000    \n"
            " field, value           11   110305.000    \n"
            " field, value           12   120305.000    \n"
            " field, value            1   10507.0000    \n"
            " field, value            2   20507.0000    \n"
            " field, value            3   30507.0000    \n"
            " field, value            4   40507.0000    \n"
            " field, value            5   50507.0000    \n"
            " field, value            6   60507.0000    \n"
            " field, value            7   70507.0000    \n"
            " field, value            8   80507.0000    \n"
            " field, value            9   90507.0000    \n"
            " field, value           10   100507.000    \n"
            " field, value           11   110507.000    \n"
            " field, value           12   120507.000    \n");
}

// The report's lines for a grid, with the points each pass should sample.
TEST(SurfaceReport, SamplePointsOfSmallAndOneWideGrids) {
  const struct {
    int32_t nx, ny;
    int ai, aj, bi, bj;
  } cases[] = {
      {2, 2, 1, 1, 1, 1}, {1, 4, 1, 2, 1, 3},  // i = nx/2 = 0 is taken as 1
      {5, 1, 2, 1, 3, 1}, {1, 1, 1, 1, 1, 1}, {3, 9, 1, 4, 2, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
    std::string want = " writing these sfc values to the MULwrk  file...\n";
    for (int pass = 0; pass < 2; ++pass) {
      const int i = pass == 0 ? c.ai : c.bi, j = pass == 0 ? c.aj : c.bj;
      for (int k = 1; k <= 12; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%11d", k);
        want += " field, value  " + std::string(number) + " " +
                format_real(static_cast<float>(10000 * k + 100 * j + i)) + "\n";
      }
    }
    EXPECT_EQ(Stack(c.nx, c.ny).report(), want);
  }
}

}  // namespace
}  // namespace i2m
