#include "convert/output/write_grid_description.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

#include "common/failure.h"
#include "common/namefield.h"
#include "convert/output/work_file.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;

const std::string kGolden = std::string(I2M_TESTS_DIR) + "/output/golden/";

// The stage, then its file put in place as closing the work file would.
void describe(const std::string& work_name, std::string_view input_name, const RunConfig& cfg,
              const WorkArrays& wa, std::ostream& out) {
  WorkFile wf;
  wf.name = work_name;
  write_grid_description(wf, input_name, cfg, wa, out);
  put_in_place({&wf.gds});
}

// The control values of a small lat/lon grid with the given levels.
struct Grid {
  RunConfig cfg;
  WorkArrays wa;
  explicit Grid(std::initializer_list<float> levels) {
    cfg.nx = 4;
    cfg.ny = 3;
    cfg.nz = static_cast<int32_t>(levels.size());
    cfg.gridtype = 0;
    cfg.lat1 = 10000;
    cfg.lon1 = -20000;
    cfg.lat2 = 12000;
    cfg.lon2 = -17000;
    cfg.dlon = 1000;
    cfg.dlat = 1000;
    wa = make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
    std::size_t k = 0;
    for (float p : levels) wa.pr()[k++] = p;
  }
};

TEST(GridDescription, ThreeLevelsMatchGoldenFileAndConsole) {
  ScopedTempDir dir;
  Grid g({1000.0f, 850.0f, 500.0f});
  std::ostringstream out;
  describe("anl.bin.MULwrk", "anl.bin", g.cfg, g.wa, out);
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), read_file(kGolden + "grid_description_nz3.gdsinfo"));
  EXPECT_EQ(out.str(),
            " calling get_fullgds with anl.bin\n"
            " back from get_fullgds\n"
            " writing kgds            0           4           3       10000      -20000"
            "         128       12000      -17000        1000        1000          64"
            "           0           0           0\n"
            " GDS written to anl.bin.MULwrk.gdsinfo\n");
}

TEST(GridDescription, ReplacesAnEarlierFileWithMoreLevels) {
  ScopedTempDir dir;
  Grid five({1000.0f, 925.0f, 850.0f, 700.0f, 500.0f});
  Grid three({1000.0f, 850.0f, 500.0f});
  std::ostringstream out;
  describe("anl.bin.MULwrk", "anl.bin", five.cfg, five.wa, out);
  describe("anl.bin.MULwrk", "anl.bin", three.cfg, three.wa, out);
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), read_file(kGolden + "grid_description_nz3.gdsinfo"));
}

TEST(GridDescription, PressuresAreSinglePrecisionProducts) {
  ScopedTempDir dir;
  Grid g({850.3f});  // 100 × 850.3f is 85029.9988 in double, 85030 in float
  std::ostringstream out;
  describe("x.MULwrk", "x", g.cfg, g.wa, out);
  const std::string text = read_file("x.MULwrk.gdsinfo");
  EXPECT_EQ(text.substr(0, text.find("kgds(1)")),
            "           1  => Number of Levels\n"
            " Pressure in Pa\n"
            "   85030.0000    \n"
            "           0 ");
}

// Both output names at the stem lengths where each one stops fitting its
// 255-character field: the stages as the driver runs them, and what is left.
// A run that fails at either name leaves nothing, not even a temporary.
TEST(OutputNames, StemLengthEdges) {
  const struct {
    std::size_t stem;
    bool work_opens, description_written;
  } cases[] = {{239, true, true}, {240, true, false}, {247, true, false}, {248, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stem of " + std::to_string(c.stem));
    ScopedTempDir dir;
    Grid g({1000.0f});
    const std::string stem(c.stem, 'a');
    std::ostringstream out;
    // The whole name field, trailing blanks included (built by appending:
    // g++ 12 misreports a prepended literal here).
    std::string expected(1, ' ');
    expected += fit_field(stem + ".MULwrk ");
    expected += '\n';
    try {
      WorkFile wf = open_work_file(stem, g.cfg.nx, g.cfg.ny, out);
      EXPECT_TRUE(c.work_opens);
      EXPECT_EQ(wf.name, stem + ".MULwrk");
      expected += " MULwrk  data ---> " + stem + ".MULwrk\n";
      write_grid_description(wf, stem, g.cfg, g.wa, out);
      EXPECT_TRUE(c.description_written);
      expected += " calling get_fullgds with " + stem + "\n back from get_fullgds\n";
      expected +=
          " writing kgds            0           4           3       10000      -20000"
          "         128       12000      -17000        1000        1000          64"
          "           0           0           0\n";
      expected += " GDS written to " + stem + ".MULwrk.gdsinfo\n";
      close_work_file(wf);
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("name longer than 254 characters"), std::string::npos) << e.what();
      if (!c.work_opens) expected += " MULwrk  data ---> \n";
      EXPECT_FALSE(c.description_written);
    }
    EXPECT_EQ(out.str(), expected);
    std::set<std::string> left, expected_left;
    for (const auto& e : std::filesystem::directory_iterator(".")) left.insert(e.path().filename());
    if (c.description_written)
      expected_left = {stem + ".MULwrk", stem + ".MULwrk.gdsinfo"};  // 254 characters
    EXPECT_EQ(left, expected_left);
  }
}

}  // namespace
}  // namespace i2m
