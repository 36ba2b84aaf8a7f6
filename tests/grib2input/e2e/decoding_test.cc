// The decoding as a user meets it: ECMWF's native grids refused with the CDO
// command that makes them usable, and the same case from one thread as from
// many on every packing ecCodes decodes.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "grib2input/e2e/e2e_support.h"
#include "support/temp_dir.h"

namespace i2m::grib::testing {
namespace {

using i2m::testing::read_file;
using i2m::testing::ScopedTempDir;

const std::string kGfsTable = std::string(I2M_TABLE_DIR) + "/gfs.table";

bool have_cdo() { return run("/bin/sh", {"-c", "command -v cdo"}).status == 0; }

RunResult shell(const std::string& line) { return run("/bin/sh", {"-c", line}); }

// Each native grid as ECMWF's products have it: the real TIGGE sample on a
// reduced Gaussian grid (its first message the table uses is the sixth,
// lsm), a regular Gaussian grid made from the GFS sample's t and gh, and
// spherical harmonics made from that.
TEST(NativeGrids, AreRefusedWithTheCommandThatRegridsThem) {
  auto gfs = sample("gfs.grb"), tigge = sample("ecmwf_tigge.grb");
  if (!gfs || !tigge) GTEST_SKIP() << "python-grib-doc sample files not installed";
  if (!have_cdo()) GTEST_SKIP() << "cdo not installed";
  ScopedTempDir tmp;
  ASSERT_EQ(shell("grib_copy -w shortName=t/gh,typeOfLevel=isobaricInhPa '" + *gfs + "' tgh.grb").status, 0);
  ASSERT_EQ(shell("cdo -s -f grb2 remapbil,F32 tgh.grb gaussian.grb").status, 0);
  ASSERT_EQ(shell("cdo -s -f grb2 gp2sp gaussian.grb spectral.grb").status, 0);
  std::filesystem::copy_file(*tigge, "tigge.grb");
  struct Case {
    std::string table, file, message, grid, holds, command;
  };
  for (const Case& c : std::vector<Case>{
           {"ecmwf", "tigge.grb", "6", "reduced_gg", "a reduced Gaussian grid",
            "cdo -f grb2 remapbil,r1440x721 -setgridtype,regular tigge.grb tigge-ll.grb"},
           {kGfsTable, "gaussian.grb", "1", "regular_gg", "a regular Gaussian grid",
            "cdo -f grb2 remapbil,r1440x721 gaussian.grb gaussian-ll.grb"},
           {kGfsTable, "spectral.grb", "1", "sh", "spherical harmonics",
            "cdo -f grb2 remapbil,r1440x721 -sp2gp spectral.grb spectral-ll.grb"},
       }) {
    SCOPED_TRACE(c.file);
    RunResult r = run(GRIB2INPUT_BIN, {"--table", c.table, "-o", "case", c.file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "grib2input: " + c.file + ": message " + c.message + ": grid type " + c.grid +
                         "; only regular latitude-longitude grids (regular_ll) can be cut; it holds " +
                         c.holds + ": regrid it first, for example: " + c.command + "\n");
    EXPECT_FALSE(std::filesystem::exists("case"));
    // The command as printed gives a grid the front end cuts: what it then
    // misses are the fields these files never had.
    ASSERT_EQ(shell(c.command + " 2>/dev/null").status, 0);
    std::string regridded = c.file.substr(0, c.file.size() - 4) + "-ll.grb";
    RunResult again = run(GRIB2INPUT_BIN, {"--table", c.table, "-o", "case", regridded});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err.find("grid type"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("the GRIB files lack"), std::string::npos) << again.err;
  }
}

// The threads decode in any order and write each record into its place:
// the case must not depend on how many there are, whatever the packing.
TEST(Threads, OneAndManyWriteTheSameCaseOnEveryPacking) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  // The sample as NCEP packs it (complex packing with spatial differencing,
  // u and v in one message), then split into one field per message and
  // repacked as ECMWF's open data (CCSDS), simple and JPEG 2000 packing and
  // PNG have it.
  ASSERT_EQ(
      shell("cp '" + *gfs + "' grid_complex_spatial_differencing.grb && grib_copy '" + *gfs + "' split.grb")
          .status,
      0);
  for (const std::string packing :
       {"grid_complex_spatial_differencing", "grid_simple", "grid_ccsds", "grid_jpeg", "grid_png"}) {
    SCOPED_TRACE(packing);
    const std::string file = packing + ".grb";
    if (packing != "grid_complex_spatial_differencing") {
      ASSERT_EQ(shell("grib_set -r -s packingType=" + packing + " split.grb " + file).status, 0);
    }
    std::vector<std::string> cases;
    for (const std::string threads : {"1", "8"}) {
      const std::string dir = packing + "-" + threads;
      RunResult r = run(GRIB2INPUT_BIN, {"-q", "--table", kGfsTable, "--threads", threads, "--levels", "all",
                                         "--fill", "interpolate", "-o", dir, file});
      ASSERT_EQ(r.status, 0) << r.err;
      cases.push_back(dir);
    }
    for (const char* name : {"fields_2011101100.bin", "InputModelInf.txt", "adate.txt", "stdin.txt"})
      EXPECT_TRUE(read_file(cases[0] + "/" + name) == read_file(cases[1] + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace i2m::grib::testing
