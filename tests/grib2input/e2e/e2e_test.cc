// The real grib2input on real GFS files (Debian's python-grib-doc) and on
// ECMWF-style GRIB 1 files written here: every value checked comes straight
// from ecCodes' own decoding of the same message.
#include <cmath>
#include <cstdio>
#include <eccodes.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

#include "convert/driver/run_configuration.h"
#include "format/constants.h"
#include "grib2input/e2e/e2e_support.h"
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
  c.pr.assign(wa.pr(), wa.pr() + wa.nlev());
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
  return {{"shortName", name},
          {"typeOfLevel", "depthBelowLandLayer"},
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
  EXPECT_EQ(
      r.err,
      "grib2input: --levels common leaves out 1 level(s) that not every 3D field has: 20 hPa (no rh)\n");
  EXPECT_EQ(
      r.out.substr(0, r.out.find('\n')),
      "grib2input: 344 GRIB messages read, 141 used; window 20 to 60 N, -30 to 40 E: 17 rows x 29 columns");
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
  GribField sm100 = read_grib(gfs_, soil_layer("soilw", 100)),
            sm200 = read_grib(gfs_, soil_layer("soilw", 200));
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
  EXPECT_TRUE(same_bits(file.at(rec.soil(0), sea_m, sea_n), kUpstreamFlag));
  EXPECT_TRUE(same_bits(file.at(rec.soil(3), sea_m, sea_n), kUpstreamFlag));
  std::size_t g = gfs_index(50, 10), land_m = std::lround((60 - 50.0) / 2.5),
              land_n = std::lround((10.0 + 30) / 2.5);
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
  for (std::size_t r = 0; r < 5; ++r) EXPECT_TRUE(same_bits(file.at(rec.unused() + r, 0, 0), kUpstreamFlag));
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
            // z and topo come from TIGGE's names gh and orog, which GFS shares.
            {"lack 9 field(s)", "\n  mslp: no message",
             "\n  soilm34: no message (table lines 38: soilm34 swvl4 * 100-289 - - or 39: soilm34 vsw * "
             "4:100-289 - -)"}},
           {{"-t", kGfsTable, "-l", "all", gfs_}, {"lack 1 field(s)", "\n  rh at 20 hPa"}},
           {{"-t", kEcmwfTable, *ecmwf}, {"message 6: grid type reduced_gg"}},
           {{"-t", kGfsTable, gfs_, gfs2_},
            {"valid at 2 different times", "\n  2011011512 (first in", "\n  2011101100"}},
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

// ---- GRIB 1 files written here, on a 5 degree global grid. Values vary with
// position so that a misplaced point shows.

constexpr long kNi = 72, kNj = 37;

struct Grid1 {
  double lat_first, lat_last, lon_first, lon_last;
};
const Grid1 kSouthFirstFrom180W{-90, 90, -180, 175};  // as ERA5 files may come
const Grid1 kNorthFirstFrom0E{90, -90, 0, 355};       // as GFS files come

using Settings = std::vector<std::pair<const char*, long>>;

void add_message(const std::string& path, const char* sample_name, const Settings& keys, const Grid1& g,
                 double base, double scale, long date = 20200115) {
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, sample_name);
  ASSERT_NE(h, nullptr);
  for (const auto& [key, value] : keys) ASSERT_EQ(codes_set_long(h, key, value), 0) << key;
  ASSERT_EQ(codes_set_long(h, "dataDate", date), 0);
  ASSERT_EQ(codes_set_long(h, "dataTime", 1800), 0);
  ASSERT_NO_FATAL_FAILURE(set_grid(h, {kNi, kNj, g.lat_first, g.lat_last, g.lon_first, g.lon_last, 5}));
  ASSERT_EQ(codes_set_long(h, "bitsPerValue", 24), 0);
  std::vector<double> v;
  for (long r = 0; r < kNj; ++r)
    for (long c = 0; c < kNi; ++c)
      v.push_back(base + scale * (static_cast<double>(r) * 0.37 + static_cast<double>(c) * 0.011 +
                                  std::sin(static_cast<double>(r * kNi + c))));
  ASSERT_EQ(codes_set_double_array(h, "values", v.data(), v.size()), 0);
  ASSERT_EQ(codes_write_message(h, path.c_str(), "a"), 0);
  codes_handle_delete(h);
}

const std::vector<long> kLevels1 = {1000, 850, 700, 500, 300, 200};

TEST(Grib1Case, EcmwfStyleSouthToNorthAcrossDateLine) {
  ScopedTempDir tmp;
  struct Param {
    long id;
    double base, scale;
  };
  // u, v, z, t, r, q by ECMWF paramId.
  for (const Param& a :
       {Param{131, 5, 3}, {132, -2, 2}, {129, 30000, 900}, {130, 250, 4}, {157, 60, 5}, {133, 0.004, 0.0005}})
    for (long p : kLevels1)
      add_message("pl.grib1", "regular_ll_pl_grib1", {{"paramId", a.id}, {"level", p}}, kSouthFirstFrom180W,
                  a.base, a.scale * 1000.0 / static_cast<double>(p));
  // z, lsm, sp, msl, stl1-4, swvl1-4.
  for (const Param& s : {Param{129, 3000, 500},
                         {172, 0.5, 0.1},
                         {134, 95000, 300},
                         {151, 101000, 200},
                         {139, 280, 2},
                         {170, 281, 2},
                         {183, 282, 2},
                         {236, 283, 2},
                         {39, 0.3, 0.01},
                         {40, 0.31, 0.01},
                         {41, 0.32, 0.01},
                         {42, 0.33, 0.01}})
    add_message("sfc.grib1", "regular_ll_sfc_grib1", {{"paramId", s.id}}, kSouthFirstFrom180W, s.base,
                s.scale);

  RunResult r = run(GRIB2INPUT_BIN, {"-t", kEcmwfTable, "-w", "40,60,170,-170", "-o", "case", "-L",
                                     "era test", "pl.grib1", "sfc.grib1"});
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
  GribField topo = read_grib("sfc.grib1", {{"shortName", "z"}}),
            msl = read_grib("sfc.grib1", {{"shortName", "msl"}});
  GribField stl3 = read_grib("sfc.grib1", {{"shortName", "stl3"}}),
            stl4 = read_grib("sfc.grib1", {{"shortName", "stl4"}});
  GribField swvl1 = read_grib("sfc.grib1", {{"shortName", "swvl1"}}),
            swvl2 = read_grib("sfc.grib1", {{"shortName", "swvl2"}});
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

// GRIB 1 codes the year apart from the month, day and hour (the century and
// the year of the century): times a year apart are two times, both to
// convert and to list.
TEST(Grib1Case, TimesThatDifferOnlyInTheYearAreTwoTimes) {
  ScopedTempDir tmp;
  add_message("a.grib1", "regular_ll_pl_grib1", {{"paramId", 130}, {"level", 500}}, kNorthFirstFrom0E, 250, 4,
              20200115);
  add_message("b.grib1", "regular_ll_pl_grib1", {{"paramId", 130}, {"level", 500}}, kNorthFirstFrom0E, 250, 4,
              20190115);
  RunResult r = run(GRIB2INPUT_BIN, {"-t", kEcmwfTable, "-o", "case", "a.grib1", "b.grib1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err,
      "grib2input: the messages the table uses are valid at 2 different times; convert one time per run:\n"
      "  2019011518 (first in b.grib1: message 1)\n"
      "  2020011518 (first in a.grib1: message 1)\n");
  // In one file too, where the listing reads a time once per header that
  // differs but for the parameter and the level.
  i2m::testing::write_file("ab.grib1",
                           i2m::testing::read_file("a.grib1") + i2m::testing::read_file("b.grib1"));
  RunResult list = run(GRIB2INPUT_BIN, {"--list-times", "a.grib1", "b.grib1", "ab.grib1"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out,
            "time\t2020011518\t1\t2664\ta.grib1\nreference\t2020011518\t2020011518\ta.grib1\n"
            "time\t2019011518\t1\t2664\tb.grib1\nreference\t2019011518\t2019011518\tb.grib1\n"
            "time\t2020011518\t1\t2664\tab.grib1\nreference\t2020011518\t2020011518\tab.grib1\n"
            "time\t2019011518\t1\t2664\tab.grib1\nreference\t2019011518\t2019011518\tab.grib1\n");
}

TEST(Grib1Case, NcepStyleWithParameterNumbersAndSoilLayers) {
  ScopedTempDir tmp;
  const Settings ncep = {{"centre", 7}, {"table2Version", 2}};
  auto add = [&](long param, Settings level, double base, double scale) {
    Settings keys = ncep;
    keys.push_back({"indicatorOfParameter", param});
    keys.insert(keys.end(), level.begin(), level.end());
    add_message("gfs.grib1", "regular_ll_sfc_grib1", keys, kNorthFirstFrom0E, base, scale);
  };
  // HGT, TMP, UGRD, VGRD, RH on pressure levels.
  for (long p : kLevels1)
    for (auto [param, base, scale] : {std::tuple{7L, 5000.0, 100.0},
                                      {11L, 260.0, 3.0},
                                      {33L, 4.0, 2.0},
                                      {34L, 1.0, 2.0},
                                      {52L, 70.0, 4.0}})
      add(param, {{"indicatorOfTypeOfLevel", 100}, {"level", p}}, base, scale);
  add(7, {{"indicatorOfTypeOfLevel", 1}}, 400, 50);        // orography
  add(81, {{"indicatorOfTypeOfLevel", 1}}, 0.5, 0.2);      // land-sea mask
  add(1, {{"indicatorOfTypeOfLevel", 1}}, 98000, 200);     // surface pressure
  add(2, {{"indicatorOfTypeOfLevel", 102}}, 101300, 150);  // PRMSL, which GRIB 1 calls msl
  const long layers[][2] = {{0, 10}, {10, 40}, {40, 100}, {100, 200}};
  for (const auto& l : layers) {
    Settings layer = {{"indicatorOfTypeOfLevel", 112}, {"topLevel", l[0]}, {"bottomLevel", l[1]}};
    add(11, layer, 285 + static_cast<double>(l[0]) / 50, 1);         // TMP below ground
    add(144, layer, 0.25 + static_cast<double>(l[0]) / 1000, 0.01);  // SOILW, no shortName in GRIB 1
  }

  RunResult r = run(GRIB2INPUT_BIN, {"-t", kGfsTable, "-w", "20,60,-30,40", "-o", "case", "gfs.grib1"});
  ASSERT_EQ(r.status, 0) << r.err;
  Config c = read_config("case");
  EXPECT_EQ(c.cfg.nx, 15);
  EXPECT_EQ(c.cfg.ny, 9);
  EXPECT_EQ(c.cfg.lon1, -30000);
  EXPECT_EQ(c.cfg.lon2, 40000);
  Records rec{6};
  FieldFile file("case/fields_2020011518.bin", 15, 9);
  ASSERT_EQ(file.records(), rec.total());

  auto index = [](double lat, double lon) {
    return static_cast<std::size_t>(std::lround((90 - lat) / 5) * kNi +
                                    std::lround(std::fmod(lon + 360, 360) / 5));
  };
  auto layer = [](const char* bottom) {
    return Select{{"typeOfLevel", "depthBelowLandLayer"}, {"bottomLevel", bottom}};
  };
  auto with = [](Select s, const char* key, const char* value) {
    s.push_back({key, value});
    return s;
  };
  GribField rh = read_grib("gfs.grib1", {{"shortName", "r"}, {"level", "700"}});
  GribField msl = read_grib("gfs.grib1", {{"shortName", "msl"}});
  GribField t10 = read_grib("gfs.grib1", with(layer("10"), "shortName", "t"));
  GribField t40 = read_grib("gfs.grib1", with(layer("40"), "shortName", "t"));
  GribField w100 = read_grib("gfs.grib1", with(layer("100"), "indicatorOfParameter", "144"));
  GribField w200 = read_grib("gfs.grib1", with(layer("200"), "indicatorOfParameter", "144"));
  for (double lat : {20.0, 40.0, 60.0})
    for (double lon : {-30.0, -5.0, 0.0, 40.0}) {
      std::size_t m = std::lround((60 - lat) / 5), n = std::lround((lon + 30) / 5), g = index(lat, lon);
      SCOPED_TRACE(str(lat) + " N " + str(lon) + " E");
      EXPECT_TRUE(same_bits(file.at(rec.rh(2), m, n), static_cast<float>(rh.values[g] / 100.0)));
      EXPECT_TRUE(same_bits(file.at(rec.mslp(), m, n), static_cast<float>(msl.values[g] / 100.0)));
      float a = static_cast<float>(t10.values[g]), b = static_cast<float>(t40.values[g]);
      EXPECT_FLOAT_EQ(file.at(rec.soil(0), m, n), (10 * a + 30 * b) / 40);
      float w1 = static_cast<float>(w100.values[g]), w2 = static_cast<float>(w200.values[g]);
      EXPECT_FLOAT_EQ(file.at(rec.soil(3), m, n), (60 * w1 + 100 * w2) / 160);
    }
}

}  // namespace
}  // namespace i2m::grib
