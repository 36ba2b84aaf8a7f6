// The whole path on real GFS data: GRIB -> grib2input -> Input2ModelData ->
// model work file and grid description file, checked against ecCodes'
// decoding of the same messages.
#include <bit>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

#include "format/chain_names.h"
#include "format/grid_description.h"
#include "grib2input/e2e/e2e_support.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using namespace testing;
using i2m::testing::read_file;
using i2m::testing::ScopedTempDir;

constexpr std::size_t kNx = 29, kNy = 17, kNz = 25;

std::string str(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Little-endian record r (from 0) of the work file at grid point (i, j),
// from 1, j = 1 the southern row.
float work_value(const std::string& bytes, std::size_t r, std::size_t i, std::size_t j) {
  std::size_t off = r * 4 * kNx * kNy + 4 * ((j - 1) * kNx + (i - 1));
  uint32_t w = 0;
  for (std::size_t b = 4; b-- > 0;) w = w << 8 | static_cast<unsigned char>(bytes.at(off + b));
  return std::bit_cast<float>(w);
}

std::size_t gfs_index(double lat, double lon) {
  double east = std::fmod(lon + 360.0, 360.0);
  return static_cast<std::size_t>(std::lround((90.0 - lat) / 2.5) * 144 + std::lround(east / 2.5));
}

TEST(GribChain, GfsWindowReachesTheWorkFileBitForBit) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  RunResult fe = run(GRIB2INPUT_BIN, {"-t", std::string(I2M_TABLE_DIR) + "/gfs.table", "-w", "20,60,-30,40",
                                      "-o", "case", *gfs});
  ASSERT_EQ(fe.status, 0) << fe.err;
  RunResult conv = run(INPUT2MODELDATA_BIN, {}, "case", kStandardInputFileName);
  ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
  EXPECT_EQ(conv.err, "");

  std::string work = read_file("case/fields_2011101100.bin.MULwrk");
  ASSERT_EQ(work.size(), (5 * kNz + 12) * 4 * kNx * kNy);
  const float levels[kNz] = {1000, 975, 950, 925, 900, 850, 800, 750, 700, 650, 600, 550, 500,
                             450,  400, 350, 300, 250, 200, 150, 100, 70,  50,  30,  10};
  for (std::size_t k = 0; k < kNz; k += 6) {
    Select sel = {{"typeOfLevel", "isobaricInhPa"}, {"level", str(levels[k])}};
    auto field = [&](const char* name) {
      Select s = sel;
      s.push_back({"shortName", name});
      return read_grib(*gfs, s);
    };
    GribField u = field("u"), v = field("v"), z = field("gh"), t = field("t");
    for (std::size_t i : {1u, 2u, 13u, 14u, 29u})
      for (std::size_t j : {1u, 9u, 17u}) {
        double lat = 20 + 2.5 * static_cast<double>(j - 1), lon = -30 + 2.5 * static_cast<double>(i - 1);
        std::size_t g = gfs_index(lat, lon);
        SCOPED_TRACE(str(levels[k]) + " hPa at " + str(lat) + " N " + str(lon) + " E");
        EXPECT_TRUE(same_bits(work_value(work, k, i, j), static_cast<float>(u.values[g])));
        EXPECT_TRUE(same_bits(work_value(work, kNz + k, i, j), static_cast<float>(v.values[g])));
        EXPECT_TRUE(same_bits(work_value(work, 2 * kNz + k, i, j), static_cast<float>(z.values[g])));
        EXPECT_TRUE(same_bits(work_value(work, 4 * kNz + k, i, j), static_cast<float>(t.values[g])));
      }
  }
  // Specific humidity for the model: physical everywhere, moist at the bottom.
  for (std::size_t k = 0; k < kNz; ++k) {
    double sum = 0;
    for (std::size_t j = 1; j <= kNy; ++j)
      for (std::size_t i = 1; i <= kNx; ++i) {
        float q = work_value(work, 3 * kNz + k, i, j);
        ASSERT_TRUE(q >= 0.0f && q < 0.03f) << q << " at level " << levels[k];
        sum += q;
      }
    if (k == 0) {
      EXPECT_GT(sum / (kNx * kNy), 0.004);
    }
  }
  GribField msl = read_grib(*gfs, {{"shortName", "prmsl"}}), orog = read_grib(*gfs, {{"shortName", "orog"}});
  for (std::size_t i : {1u, 15u, 29u})
    for (std::size_t j : {1u, 17u}) {
      std::size_t g =
          gfs_index(20 + 2.5 * static_cast<double>(j - 1), -30 + 2.5 * static_cast<double>(i - 1));
      float lsm = work_value(work, 5 * kNz, i, j);
      EXPECT_TRUE(lsm == 0.0f || lsm == 1.0f) << lsm;
      EXPECT_TRUE(same_bits(work_value(work, 5 * kNz + 1, i, j), static_cast<float>(msl.values[g] / 100.0)));
      EXPECT_TRUE(same_bits(work_value(work, 5 * kNz + 3, i, j), static_cast<float>(orog.values[g])));
    }

  // The grid description matches the window.
  std::istringstream gds(read_file("case/fields_2011101100.bin.MULwrk.gdsinfo"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(gds, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), kNz + 38);
  EXPECT_EQ(std::stoi(lines[0]), 25);
  EXPECT_EQ(std::stof(lines[2]), 1000.0f);          // 10 hPa in Pa, the top level first
  EXPECT_EQ(std::stof(lines[kNz + 1]), 100000.0f);  // 1000 hPa
  const int kgds[] = {0, 29, 17, 20000, -30000, 128, 60000, 40000, 2500, 2500, 64, 255};
  for (std::size_t n = 0; n < 12; ++n)
    EXPECT_EQ(std::stoi(lines[kNz + 2 + n]), kgds[n]) << lines[kNz + 2 + n];

  // The inspection tool accepts the pair and finds the window's corners.
  RunResult check = run(INSPECT_WORK_FILE_BIN, {"--check", "fields_2011101100.bin.MULwrk"}, "case");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "");
  RunResult corner = run(INSPECT_WORK_FILE_BIN, {"--latlon=60,40", "fields_2011101100.bin.MULwrk"}, "case");
  EXPECT_EQ(corner.status, 0) << corner.err;
  EXPECT_NE(corner.out.find("point      i = 29, j = 17: lat 60.000, lon 40.000"), std::string::npos)
      << corner.out;
}

// A grid whose steps differ, 2.5 degrees along the rows and 2 between them
// (the sample regridded with CDO): the control file, the grid description
// file and the checker each keep the two steps in their places.
TEST(GribChain, UnequalStepsKeepTheirPlaces) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  if (run("/bin/sh", {"-c", "command -v cdo"}).status != 0) GTEST_SKIP() << "cdo not installed";
  ScopedTempDir tmp;
  i2m::testing::write_file("grid.txt",
                           "gridtype = lonlat\nxsize = 144\nysize = 91\nxfirst = 0\nxinc = 2.5\n"
                           "yfirst = 90\nyinc = -2\n");
  ASSERT_EQ(run("/bin/sh", {"-c", "grib_copy '" + *gfs +
                                      "' split.grb && cdo -s -f grb2 remapbil,grid.txt "
                                      "split.grb steps.grb"})
                .status,
            0);
  RunResult fe = run(GRIB2INPUT_BIN, {"-t", std::string(I2M_TABLE_DIR) + "/gfs.table", "-w", "20,60,-30,40",
                                      "-o", "case", "steps.grb"});
  ASSERT_EQ(fe.status, 0) << fe.err;
  EXPECT_NE(fe.out.find("the window's 29 x 21 points are 2.5 x 2 degrees apart"), std::string::npos)
      << fe.out;
  std::string control = read_file("case/InputModelInf.txt");
  EXPECT_NE(control.find("\n2500            dlon: increment along a row\n2000            dlat: increment "
                         "between rows\n"),
            std::string::npos)
      << control;
  RunResult conv = run(INPUT2MODELDATA_BIN, {}, "case", kStandardInputFileName);
  ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
  const std::string gds = "case/fields_2011101100.bin.MULwrk.gdsinfo";
  GridInfo info = parse_gdsinfo(read_file(gds), gds);
  EXPECT_EQ(info.nx(), 29);
  EXPECT_EQ(info.ny(), 21);
  EXPECT_EQ(info.kgds[9], 2500);   // the step along a row
  EXPECT_EQ(info.kgds[10], 2000);  // the step between rows
  RunResult check = run(INSPECT_WORK_FILE_BIN, {"--check", "fields_2011101100.bin.MULwrk"}, "case");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  RunResult corner = run(INSPECT_WORK_FILE_BIN, {"--latlon=60,40", "fields_2011101100.bin.MULwrk"}, "case");
  EXPECT_EQ(corner.status, 0) << corner.out << corner.err;
  EXPECT_NE(corner.out.find("point      i = 29, j = 21: lat 60.000, lon 40.000"), std::string::npos)
      << corner.out;
}

}  // namespace
}  // namespace i2m::grib
