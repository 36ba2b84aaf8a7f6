// The pairs that the Python reader's tests read are conversions by this very
// converter: each is remade here and must match the committed files byte for
// byte.
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "convert/e2e/case_fixture.h"
#include "format/constants.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::converter_path;
using testing::read_file;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::write_file;

// 4 x 3 points over 10N-12N, 20W-17W on three levels, with the features a
// reader must show: upstream flags that become -99999.0 in the 3D fields and
// 0.0 at the surface, NaN passed through to the work file (and into qnew2),
// and soil rows that no fill can reach, left empty.
SampleCase marked_case() {
  SampleCase c = testing::clean_case(4, 3, 3);
  c.lat1 = 10000;
  c.lon1 = -20000;
  c.dlat = c.dlon = 1000;
  c.lat2 = c.lat1 + 2 * c.dlat;
  c.lon2 = c.lon1 + 3 * c.dlon;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Field value at point (i, j) of level k (from 1).
  auto at = [&c](std::vector<float>& f, int32_t i, int32_t j, int32_t k = 1) -> float& {
    return f[static_cast<std::size_t>(((k - 1) * c.ny + (j - 1)) * c.nx + (i - 1))];
  };
  at(c.uw, 3, 2, 2) = kUpstreamFlag;
  // The level check looks at (1, 1) alone: the rest of a level may be flagged.
  for (int32_t j = 1; j <= c.ny; ++j)
    for (int32_t i = 1; i <= c.nx; ++i)
      if (i > 1 || j > 1) at(c.vw, i, j, 3) = kUpstreamFlag;
  at(c.rh, 4, 1, 1) = nan;
  at(c.rh, 4, 2, 1) = kUpstreamFlag;
  at(c.tp, 1, 3, 3) = nan;
  at(c.psfc, 2, 2) = nan;
  at(c.mslp, 4, 3) = kUpstreamFlag;
  for (int32_t i = 1; i <= c.nx; ++i) {
    at(c.soilt12, i, 3) = 0.0f;
    at(c.soilm34, i, 2) = 0.0f;
  }
  return c;
}

// Set I2M_UPDATE_GOLDEN=1 to write the files of a changed conversion over the
// committed ones instead of comparing; review the difference before committing.
void expect_golden(const std::string& produced, const std::string& golden_path) {
  if (std::getenv("I2M_UPDATE_GOLDEN")) {
    write_file(golden_path, produced);
    return;
  }
  EXPECT_TRUE(read_file(golden_path) == produced)
      << golden_path << " differs from what the converter writes now; if the change is meant, rerun with "
      << "I2M_UPDATE_GOLDEN=1 e2e_tests --gtest_filter='GoldenPair.*' to write it anew";
}

TEST(GoldenPair, MarkedCaseForThePythonReader) {
  ScopedTempDir dir;
  write_case(marked_case(), ".", "fx");
  const auto r = run_binary(converter_path(), "fx\n\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string golden = std::string(I2M_PYTHON_GOLDEN_DIR) + "/marked_4x3x3/";
  expect_golden(read_file("fx.MULwrk"), golden + "fx.MULwrk");
  expect_golden(read_file("fx.MULwrk.gdsinfo"), golden + "fx.MULwrk.gdsinfo");
}

}  // namespace
}  // namespace i2m
