// The real grib2input on real GFS files (Debian's python-grib-doc) and on
// ECMWF-style GRIB 1 files written here: every value checked comes straight
// from ecCodes' own decoding of the same message.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <eccodes.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "driver/run_configuration.h"
#include "grib/e2e_support.h"
#include "grib/flag.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using namespace testing;
using i2m::testing::ScopedTempDir;

const std::string kGfsTable = std::string(I2M_TABLE_DIR) + "/gfs.table";
const std::string kEcmwfTable = std::string(I2M_TABLE_DIR) + "/ecmwf.table";

// Record numbers (from 0) of the input field file for nz levels.
struct Records {
  std::size_t nz;
  std::size_t topo() const { return 0; }
  std::size_t lsm() const { return 1; }
  std::size_t psfc() const { return 2; }
  std::size_t u(std::size_t k) const { return 3 + k; }
  std::size_t v(std::size_t k) const { return 3 + nz + k; }
  std::size_t z(std::size_t k) const { return 3 + 2 * nz + k; }
  std::size_t mslp() const { return 3 + 3 * nz; }
  std::size_t t(std::size_t k) const { return 4 + 3 * nz + k; }
  std::size_t rh(std::size_t k) const { return 4 + 4 * nz + k; }
  std::size_t q(std::size_t k) const { return 4 + 5 * nz + k; }
  std::size_t unused() const { return 4 + 5 * nz + (nz > 5 ? nz - 5 : 0); }
  std::size_t soil(std::size_t n) const { return unused() + 5 + n; }  // t12, t34, m12, m34
  std::size_t total() const { return unused() + 9; }
};

struct Config {
  RunConfig cfg;
  std::vector<float> pr;
};

// The control file of the case in `dir`, read as Input2ModelData reads it.
Config read_config(const std::string& dir) {
  Config c;
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  WorkArrays wa;
  std::ostringstream echo;
  read_run_configuration(c.cfg, wa, echo);
  c.pr.assign(wa.pr, wa.pr + wa.nlev);
  std::filesystem::current_path(cwd);
  return c;
}

std::size_t level_index(const std::vector<float>& pr, float p) {
  for (std::size_t k = 0; k < pr.size(); ++k)
    if (pr[k] == p) return k;
  ADD_FAILURE() << "no level " << p;
  return 0;
}

std::string str(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// GFS 2.5 degree grid: rows from 90 N southward, columns from 0 E eastward.
std::size_t gfs_index(double lat, double lon) {
  double east = std::fmod(lon + 360.0, 360.0);
  return static_cast<std::size_t>(std::lround((90.0 - lat) / 2.5) * 144 + std::lround(east / 2.5));
}

Select pl(const char* name, float p) {
  return {{"shortName", name}, {"typeOfLevel", "isobaricInhPa"}, {"level", str(p)}};
}
Select soil_layer(const char* name, int bottom_cm) {
  return {{"shortName", name}, {"typeOfLevel", "depthBelowLandLayer"},
          {"scaledValueOfSecondFixedSurface", std::to_string(bottom_cm)}};
}

class GfsCase : public ::testing::Test {
 protected:
  void SetUp() override {
    auto g1 = sample("gfs.grb"), g2 = sample("gfs.t12z.pgrbf120.2p5deg.grib2");
    if (!g1 || !g2) GTEST_SKIP() << "python-grib-doc sample files not installed";
    gfs_ = *g1;
    gfs2_ = *g2;
  }
  ScopedTempDir tmp_;
  std::string gfs_, gfs2_;
};

TEST_F(GfsCase, WindowAcrossZeroArrivesBitForBit) {
  RunResult r = run(GRIB2INPUT_BIN, {"--table", kGfsTable, "--window", "20,60,-30,40", "-o", "case", gfs_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("window 20 to 60 N, -30 to 40 E: 29 x 17 points"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("note: q: no message"), std::string::npos) << r.out;

  Config c = read_config("case");
  EXPECT_EQ(c.cfg.nx, 29);
  EXPECT_EQ(c.cfg.ny, 17);
  EXPECT_EQ(c.cfg.gridtype, 0);
  EXPECT_EQ(c.cfg.lat1, 20000);
  EXPECT_EQ(c.cfg.lon1, -30000);
  EXPECT_EQ(c.cfg.lat2, 60000);
  EXPECT_EQ(c.cfg.lon2, 40000);
  EXPECT_EQ(c.cfg.dlon, 2500);
  EXPECT_EQ(c.cfg.dlat, 2500);
  // Humidity lacks 20 hPa, so the common levels are the other 25, bottom up.
  std::vector<float> want = {1000, 975, 950, 925, 900, 850, 800, 750, 700, 650, 600, 550, 500,
                             450,  400, 350, 300, 250, 200, 150, 100, 70,  50,  30,  10};
  EXPECT_EQ(c.pr, want);
  EXPECT_EQ(i2m::testing::read_file("case/adate.txt"), "2011101100\n");
  EXPECT_EQ(i2m::testing::read_file("case/stdin.txt"), "fields_2011101100.bin\n2011101100\n");

  Records rec{25};
  FieldFile file("case/fields_2011101100.bin", 29, 17);
  ASSERT_EQ(file.records(), rec.total());
  ASSERT_EQ(file.records(), 6u * 25 + 8);

  // Corners, both sides of 0 E, and points inside, at the bottom, middle and top.
  const double points[][2] = {{60, -30}, {20, 40}, {20, -30}, {60, 40}, {50, -2.5}, {40, 0}, {37.5, 12.5}};
  for (float p : {1000.0f, 850.0f, 500.0f, 10.0f}) {
    std::size_t k = level_index(c.pr, p);
    GribField u = read_grib(gfs_, pl("u", p)), v = read_grib(gfs_, pl("v", p));
    GribField z = read_grib(gfs_, pl("gh", p)), t = read_grib(gfs_, pl("t", p));
    GribField rh = read_grib(gfs_, pl("r", p));
    for (const auto& pt : points) {
      std::size_t m = std::lround((60 - pt[0]) / 2.5), n = std::lround((pt[1] + 30) / 2.5);
      std::size_t g = gfs_index(pt[0], pt[1]);
      SCOPED_TRACE(str(p) + " hPa at " + str(pt[0]) + " N " + str(pt[1]) + " E");
      EXPECT_TRUE(same_bits(file.at(rec.u(k), m, n), static_cast<float>(u.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.v(k), m, n), static_cast<float>(v.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.z(k), m, n), static_cast<float>(z.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.t(k), m, n), static_cast<float>(t.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.rh(k), m, n), static_cast<float>(rh.values[g] / 100.0)));
    }
  }

  GribField orog = read_grib(gfs_, {{"shortName", "orog"}});
  GribField lsm = read_grib(gfs_, {{"shortName", "lsm"}});
  GribField sp = read_grib(gfs_, {{"shortName", "sp"}});
  GribField msl = read_grib(gfs_, {{"shortName", "prmsl"}});
  GribField st10 = read_grib(gfs_, soil_layer("t", 10)), st40 = read_grib(gfs_, soil_layer("t", 40));
  GribField sm100 = read_grib(gfs_, soil_layer("soilw", 100)), sm200 = read_grib(gfs_, soil_layer("soilw", 200));
  for (const auto& pt : points) {
    std::size_t m = std::lround((60 - pt[0]) / 2.5), n = std::lround((pt[1] + 30) / 2.5);
    std::size_t g = gfs_index(pt[0], pt[1]);
    SCOPED_TRACE(str(pt[0]) + " N " + str(pt[1]) + " E");
    EXPECT_TRUE(same_bits(file.at(rec.topo(), m, n), static_cast<float>(orog.values[g])));
    EXPECT_TRUE(same_bits(file.at(rec.lsm(), m, n), static_cast<float>(lsm.values[g])));
    EXPECT_TRUE(same_bits(file.at(rec.psfc(), m, n), static_cast<float>(sp.values[g] / 100.0)));
    EXPECT_TRUE(same_bits(file.at(rec.mslp(), m, n), static_cast<float>(msl.values[g] / 100.0)));
  }
  // Soil exists over land only: sea points carry the upstream flag. Over land
  // each pair is the thickness-weighted mean of its two layers.
  std::size_t sea_m = std::lround((60 - 40.0) / 2.5), sea_n = std::lround((-20.0 + 30) / 2.5);
  ASSERT_EQ(st10.values[gfs_index(40, -20)], kBitmapMissing);
  EXPECT_TRUE(same_bits(file.at(rec.soil(0), sea_m, sea_n), kFlag));
  EXPECT_TRUE(same_bits(file.at(rec.soil(3), sea_m, sea_n), kFlag));
  std::size_t g = gfs_index(50, 10), land_m = std::lround((60 - 50.0) / 2.5), land_n = std::lround((10.0 + 30) / 2.5);
  ASSERT_EQ(lsm.values[g], 1.0);
  float a = static_cast<float>(st10.values[g]), b = static_cast<float>(st40.values[g]);
  EXPECT_FLOAT_EQ(file.at(rec.soil(0), land_m, land_n), (10 * a + 30 * b) / 40);
  float c1 = static_cast<float>(sm100.values[g]), c2 = static_cast<float>(sm200.values[g]);
  EXPECT_FLOAT_EQ(file.at(rec.soil(3), land_m, land_n), (60 * c1 + 100 * c2) / 160);

  // Specific humidity, derived from rh and t, is physical on every level the
  // file carries, and moister at the bottom than in the middle troposphere.
  for (std::size_t k = 0; k < 20; ++k) {
    double sum = 0;
    for (std::size_t m = 0; m < 17; ++m)
      for (std::size_t n = 0; n < 29; ++n) {
        float q = file.at(rec.q(k), m, n);
        ASSERT_TRUE(q >= 0.0f && q < 0.03f) << q << " at level " << c.pr[k];
        sum += q;
      }
    if (k == 0) {
      EXPECT_GT(sum / (17 * 29), 0.004);
    }
    if (c.pr[k] == 500) {
      EXPECT_LT(sum / (17 * 29), 0.002);
    }
  }
  for (std::size_t r = 0; r < 5; ++r) EXPECT_TRUE(same_bits(file.at(rec.unused() + r, 0, 0), kFlag));
}

TEST_F(GfsCase, WindowAcrossDateLineWithEveryLevelInterpolated) {
  RunResult r = run(GRIB2INPUT_BIN, {"-t", kGfsTable, "-w", "30,60,160,-140", "-l", "all", "-f",
                                     "interpolate", "-o", "case", gfs2_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("note: rh at 20 hPa: no message; interpolated in log pressure"), std::string::npos)
      << r.out;
  Config c = read_config("case");
  EXPECT_EQ(c.cfg.nx, 25);
  EXPECT_EQ(c.cfg.ny, 13);
  EXPECT_EQ(c.cfg.lon1, 160000);
  EXPECT_EQ(c.cfg.lon2, 220000);
  ASSERT_EQ(c.pr.size(), 26u);
  Records rec{26};
  FieldFile file("case/fields_2011011512.bin", 25, 13);
  ASSERT_EQ(file.records(), rec.total());

  std::size_t k20 = level_index(c.pr, 20), k850 = level_index(c.pr, 850);
  GribField t = read_grib(gfs2_, pl("t", 850)), u = read_grib(gfs2_, pl("u", 20));
  GribField r30 = read_grib(gfs2_, pl("r", 30)), r10 = read_grib(gfs2_, pl("r", 10));
  for (double lon : {160.0, 177.5, 180.0, -177.5, -170.0, -140.0}) {
    double east = lon < 0 ? lon + 360 : lon;
    std::size_t n = std::lround((east - 160) / 2.5), m = std::lround((60 - 45.0) / 2.5);
    std::size_t g = gfs_index(45, lon);
    SCOPED_TRACE("45 N " + str(lon) + " E");
    EXPECT_TRUE(same_bits(file.at(rec.t(k850), m, n), static_cast<float>(t.values[g])));
    EXPECT_TRUE(same_bits(file.at(rec.u(k20), m, n), static_cast<float>(u.values[g])));
    float a = static_cast<float>(r30.values[g] / 100.0), b = static_cast<float>(r10.values[g] / 100.0);
    float w = std::log(30.0f / 20.0f) / std::log(3.0f);
    EXPECT_NEAR(file.at(rec.rh(k20), m, n), a + w * (b - a), 1e-6f);
  }
}

TEST_F(GfsCase, FailuresNameTheCauseAndWriteNothing) {
  auto ecmwf = sample("ecmwf_tigge.grb");
  if (!ecmwf) GTEST_SKIP() << "ecmwf_tigge.grb not installed";
  struct Bad {
    std::vector<std::string> args;
    std::vector<std::string> says;
  };
  i2m::testing::write_file("notgrib.txt", "plain text\n");
  for (const Bad& b : std::vector<Bad>{
           {{"-t", kEcmwfTable, gfs_},
            {"lack 11 field(s)", "\n  z: no message", "\n  topo: no message", "\n  mslp: no message",
             "\n  soilm34: no message (table line 26"}},
           {{"-t", kGfsTable, "-l", "all", gfs_}, {"lack 1 field(s)", "\n  rh at 20 hPa"}},
           {{"-t", kEcmwfTable, *ecmwf}, {"message 6: grid type reduced_gg"}},
           {{"-t", kGfsTable, gfs_, gfs2_}, {"valid at 2 different times", "\n  2011011512 (first in", "\n  2011101100"}},
           {{"-t", kGfsTable, "-w", "21,22,0,10", gfs_}, {"holds no grid row"}},
           {{"-t", kGfsTable, "notgrib.txt"}, {"notgrib.txt: holds no GRIB message"}},
           {{"-t", kGfsTable, "missing.grb"}, {"missing.grb: cannot open for reading"}},
           {{"-t", "missing.table", gfs_}, {"missing.table: cannot open for reading"}},
           {{"-t", kGfsTable}, {"no GRIB file given", "Try 'grib2input --help'"}},
       }) {
    std::vector<std::string> args = b.args;
    args.insert(args.begin(), {"-o", "case"});
    RunResult r = run(GRIB2INPUT_BIN, args);
    SCOPED_TRACE(b.says[0]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("grib2input: ", 0), 0u) << r.err;
    for (const std::string& s : b.says) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists("case"));
  }
}

// ---- ECMWF-style GRIB 1, written here: rows south to north, columns from
// 180 W, geopotential and specific humidity on pressure levels, soil by
// parameter. Values vary with position so that a misplaced point shows.

constexpr long kNi = 72, kNj = 37;  // 5 degrees

double field_value(double base, double scale, long r, long c) {
  return base + scale * (static_cast<double>(r) * 0.37 + static_cast<double>(c) * 0.011 +
                         std::sin(static_cast<double>(r * kNi + c)));
}

void add_message(const std::string& path, const char* sample_name, const char* short_name, long level,
                 double base, double scale) {
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, sample_name);
  ASSERT_NE(h, nullptr);
  std::size_t len = std::strlen(short_name);
  ASSERT_EQ(codes_set_string(h, "shortName", short_name, &len), 0) << short_name;
  ASSERT_EQ(codes_set_long(h, "level", level), 0);
  ASSERT_EQ(codes_set_long(h, "dataDate", 20200115), 0);
  ASSERT_EQ(codes_set_long(h, "dataTime", 1800), 0);
  ASSERT_EQ(codes_set_long(h, "Ni", kNi), 0);
  ASSERT_EQ(codes_set_long(h, "Nj", kNj), 0);
  ASSERT_EQ(codes_set_long(h, "jScansPositively", 1), 0);
  ASSERT_EQ(codes_set_double(h, "latitudeOfFirstGridPointInDegrees", -90), 0);
  ASSERT_EQ(codes_set_double(h, "latitudeOfLastGridPointInDegrees", 90), 0);
  ASSERT_EQ(codes_set_double(h, "longitudeOfFirstGridPointInDegrees", -180), 0);
  ASSERT_EQ(codes_set_double(h, "longitudeOfLastGridPointInDegrees", 175), 0);
  ASSERT_EQ(codes_set_double(h, "iDirectionIncrementInDegrees", 5), 0);
  ASSERT_EQ(codes_set_double(h, "jDirectionIncrementInDegrees", 5), 0);
  ASSERT_EQ(codes_set_long(h, "bitsPerValue", 24), 0);
  std::vector<double> v;
  for (long r = 0; r < kNj; ++r)
    for (long c = 0; c < kNi; ++c) v.push_back(field_value(base, scale, r, c));
  ASSERT_EQ(codes_set_double_array(h, "values", v.data(), v.size()), 0);
  ASSERT_EQ(codes_write_message(h, path.c_str(), "a"), 0);
  codes_handle_delete(h);
}

TEST(EcmwfGrib1Case, SouthToNorthRowsAcrossDateLine) {
  ScopedTempDir tmp;
  const std::vector<long> levels = {1000, 850, 700, 500, 300, 200};
  struct Air {
    const char* name;
    double base, scale;
  };
  const Air air[] = {{"u", 5, 3}, {"v", -2, 2}, {"z", 30000, 900}, {"t", 250, 4}, {"r", 60, 5}, {"q", 0.004, 0.0005}};
  for (const Air& a : air)
    for (long p : levels) add_message("pl.grib1", "regular_ll_pl_grib1", a.name, p, a.base, a.scale / (p / 1000.0));
  struct Sfc {
    const char* name;
    double base, scale;
  };
  const Sfc sfc[] = {{"z", 3000, 500}, {"lsm", 0.5, 0.1}, {"sp", 95000, 300},   {"msl", 101000, 200},
                     {"stl1", 280, 2}, {"stl2", 281, 2},  {"stl3", 282, 2},     {"stl4", 283, 2},
                     {"swvl1", 0.3, 0.01}, {"swvl2", 0.31, 0.01}, {"swvl3", 0.32, 0.01}, {"swvl4", 0.33, 0.01}};
  for (const Sfc& s : sfc) add_message("sfc.grib1", "regular_ll_sfc_grib1", s.name, 0, s.base, s.scale);

  RunResult r = run(GRIB2INPUT_BIN, {"-t", kEcmwfTable, "-w", "40,60,170,-170", "-o", "case", "-L", "era test",
                                     "pl.grib1", "sfc.grib1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;  // everything came from the files
  Config c = read_config("case");
  EXPECT_EQ(c.cfg.label, "era test            ");
  EXPECT_EQ(c.cfg.nx, 5);
  EXPECT_EQ(c.cfg.ny, 5);
  EXPECT_EQ(c.cfg.lat1, 40000);
  EXPECT_EQ(c.cfg.lat2, 60000);
  EXPECT_EQ(c.cfg.lon1, 170000);
  EXPECT_EQ(c.cfg.lon2, 190000);
  EXPECT_EQ(c.cfg.dlon, 5000);
  EXPECT_EQ(c.pr, (std::vector<float>{1000, 850, 700, 500, 300, 200}));
  Records rec{6};
  FieldFile file("case/fields_2020011518.bin", 5, 5);
  ASSERT_EQ(file.records(), 6u * 6 + 8);

  // Source row of latitude lat counts from 90 S; column of lon from 180 W.
  auto index = [](double lat, double lon) {
    double from_west = lon >= 180 ? lon - 180 : lon + 180;
    return static_cast<std::size_t>(std::lround((lat + 90) / 5) * kNi + std::lround(from_west / 5));
  };
  Select z850 = {{"shortName", "z"}, {"level", "850"}}, q1000 = {{"shortName", "q"}, {"level", "1000"}};
  GribField z = read_grib("pl.grib1", z850), q = read_grib("pl.grib1", q1000);
  GribField u = read_grib("pl.grib1", {{"shortName", "u"}, {"level", "200"}});
  GribField r500 = read_grib("pl.grib1", {{"shortName", "r"}, {"level", "500"}});
  GribField topo = read_grib("sfc.grib1", {{"shortName", "z"}}), msl = read_grib("sfc.grib1", {{"shortName", "msl"}});
  GribField stl3 = read_grib("sfc.grib1", {{"shortName", "stl3"}}), stl4 = read_grib("sfc.grib1", {{"shortName", "stl4"}});
  GribField swvl1 = read_grib("sfc.grib1", {{"shortName", "swvl1"}}), swvl2 = read_grib("sfc.grib1", {{"shortName", "swvl2"}});
  for (double lat : {40.0, 50.0, 60.0})
    for (double lon : {170.0, 175.0, 180.0, 185.0, 190.0}) {
      std::size_t m = std::lround((60 - lat) / 5), n = std::lround((lon - 170) / 5), g = index(lat, lon);
      SCOPED_TRACE(str(lat) + " N " + str(lon) + " E");
      EXPECT_TRUE(same_bits(file.at(rec.z(1), m, n), static_cast<float>(z.values[g] / 9.80665)));
      EXPECT_TRUE(same_bits(file.at(rec.u(5), m, n), static_cast<float>(u.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.rh(3), m, n), static_cast<float>(r500.values[g] / 100.0)));
      EXPECT_TRUE(same_bits(file.at(rec.q(0), m, n), static_cast<float>(q.values[g])));
      EXPECT_TRUE(same_bits(file.at(rec.topo(), m, n), static_cast<float>(topo.values[g] / 9.80665)));
      EXPECT_TRUE(same_bits(file.at(rec.mslp(), m, n), static_cast<float>(msl.values[g] / 100.0)));
      float a = static_cast<float>(stl3.values[g]), b = static_cast<float>(stl4.values[g]);
      EXPECT_FLOAT_EQ(file.at(rec.soil(1), m, n), (72 * a + 189 * b) / 261);
      float s1 = static_cast<float>(swvl1.values[g]), s2 = static_cast<float>(swvl2.values[g]);
      EXPECT_FLOAT_EQ(file.at(rec.soil(2), m, n), (7 * s1 + 21 * s2) / 28);
    }
}

}  // namespace
}  // namespace i2m::grib
