// Each shipped ECMWF table on files that carry its product's own encoding,
// made here from the real GFS sample with ecCodes (the library behind
// grib_set): every field the table reads is written again with the
// product's centre, parameter and level codes, edition, packing, grid and
// scanning order, its values the sample's in the product's units. Then the
// whole chain: grib2input --table NAME, Input2ModelData, and
// inspect_work_file --check, which must pass the pair without a word.
#include <cmath>
#include <cstdio>
#include <eccodes.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format/chain_names.h"
#include "grib2input/e2e/e2e_support.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using namespace testing;
using i2m::testing::ScopedTempDir;

constexpr double kG = 9.80665;
constexpr double kMissing = 9999;  // the products' bitmap: missing over sea

// A field of the GFS sample: what it is and its values.
struct Source {
  std::string name, level_type;
  long level = 0;
  int layer = 0;  // 1 to 4 for the soil layers 0-10, 10-40, 40-100, 100-200 cm
  std::vector<double> values;
  bool missing_points = false;
};

std::vector<Source> gfs_fields(const std::string& path) {
  std::vector<Source> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  codes_grib_multi_support_on(nullptr);
  int err = 0;
  while (codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err)) {
    Source s;
    char buf[64];
    std::size_t len = sizeof buf;
    codes_get_string(h, "shortName", buf, &len);
    s.name = buf;
    len = sizeof buf;
    codes_get_string(h, "typeOfLevel", buf, &len);
    s.level_type = buf;
    codes_get_long(h, "level", &s.level);
    if (s.level_type == "depthBelowLandLayer") {
      long factor = 0, value = 0;
      codes_get_long(h, "scaleFactorOfFirstFixedSurface", &factor);
      codes_get_long(h, "scaledValueOfFirstFixedSurface", &value);
      long top_cm = std::lround(static_cast<double>(value) * std::pow(10.0, 2 - factor));
      s.layer = top_cm == 0 ? 1 : top_cm == 10 ? 2 : top_cm == 40 ? 3 : 4;
    }
    codes_set_double(h, "missingValue", kMissing);
    std::size_t n = 0;
    codes_get_size(h, "values", &n);
    s.values.resize(n);
    codes_get_double_array(h, "values", s.values.data(), &n);
    for (double v : s.values) s.missing_points = s.missing_points || v == kMissing;
    out.push_back(std::move(s));
    codes_handle_delete(h);
  }
  codes_grib_multi_support_reset_file(nullptr, f);
  std::fclose(f);
  return out;
}

struct Key {
  const char* name;
  long value;
};

// How a product encodes its files.
struct Encoding {
  int edition;
  const char* packing;
  bool from_180w;             // columns from 180 W, as the open data have them
  long date, time, step;      // the analysis or forecast that is valid at 2011-10-11 00 UTC
  std::vector<Key> identity;  // centre and what goes with it
};

// One field of a product: which sample field it is made of, its parameter,
// its level keys and the factor that takes the sample's units to its own.
struct Field {
  std::function<bool(const Source&)> from;
  long param_id;
  std::vector<Key> level;
  double factor = 1;
  bool pressure = false;  // the sample's pressure level
};

void write(const std::string& path, const Encoding& e, const Field& f, const Source& s) {
  const std::string sample =
      std::string("regular_ll_") + (f.pressure ? "pl" : "sfc") + "_grib" + std::to_string(e.edition);
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, sample.c_str());
  ASSERT_NE(h, nullptr);
  for (const Key& k : e.identity) ASSERT_EQ(codes_set_long(h, k.name, k.value), 0) << k.name;
  ASSERT_EQ(codes_set_long(h, "paramId", f.param_id), 0) << f.param_id;
  for (const Key& k : f.level) ASSERT_EQ(codes_set_long(h, k.name, k.value), 0) << k.name;
  if (f.pressure) {
    ASSERT_EQ(codes_set_long(h, "level", s.level), 0);
  }
  ASSERT_EQ(codes_set_long(h, "dataDate", e.date), 0);
  ASSERT_EQ(codes_set_long(h, "dataTime", e.time), 0);
  ASSERT_EQ(codes_set_long(h, "step", e.step), 0);
  // The sample's grid, 2.5 degrees, rows from 90 N southward.
  ASSERT_NO_FATAL_FAILURE(
      set_grid(h, {144, 73, 90, -90, e.from_180w ? -180.0 : 0.0, e.from_180w ? 177.5 : 357.5, 2.5}));
  std::vector<double> v(s.values.size());
  for (std::size_t r = 0; r < 73; ++r)
    for (std::size_t c = 0; c < 144; ++c) {
      double x = s.values[r * 144 + (e.from_180w ? (c + 72) % 144 : c)];
      v[r * 144 + c] = x == kMissing ? kMissing : x * f.factor;
    }
  if (s.missing_points) {
    ASSERT_EQ(codes_set_long(h, "bitmapPresent", 1), 0);
    ASSERT_EQ(codes_set_double(h, "missingValue", kMissing), 0);
  }
  std::size_t len = std::string(e.packing).size();
  ASSERT_EQ(codes_set_string(h, "packingType", e.packing, &len), 0) << e.packing;
  ASSERT_EQ(codes_set_long(h, "bitsPerValue", 16), 0);
  ASSERT_EQ(codes_set_double_array(h, "values", v.data(), v.size()), 0);
  ASSERT_EQ(codes_write_message(h, path.c_str(), "a"), 0);
  codes_handle_delete(h);
}

std::function<bool(const Source&)> named(std::string name, std::string level_type) {
  return [=](const Source& s) { return s.name == name && s.level_type == level_type; };
}
std::function<bool(const Source&)> soil(std::string name, int layer) {
  return [=](const Source& s) { return s.name == name && s.layer == layer; };
}

// The ECMWF soil layers 0-7, 7-28, 28-100 and 100-289 cm stand in for the
// sample's four.
constexpr long kTopCm[] = {0, 7, 28, 100}, kBottomCm[] = {7, 28, 100, 289};

// GRIB 1 (ECMWF's local table 128): a parameter per soil layer, each a
// surface field (MARS levtype sfc), as its octet for a layer's bottom in cm
// cannot hold 289.
std::vector<Field> grib1_soil() {
  std::vector<Field> out;
  const long stl[] = {139, 170, 183, 236}, swvl[] = {39, 40, 41, 42};
  for (int n = 1; n <= 4; ++n) {
    out.push_back({soil("t", n), stl[n - 1], {}});
    out.push_back({soil("soilw", n), swvl[n - 1], {}});
  }
  return out;
}

// GRIB 2 as ECMWF codes soil since cycle 49r1: one parameter, sot (260360)
// or vsw (260199), on soil layer n of level type 151, from n - 1 to n.
std::vector<Field> numbered_soil() {
  std::vector<Field> out;
  for (long n = 1; n <= 4; ++n) {
    std::vector<Key> layer = {
        {"typeOfFirstFixedSurface", 151},          {"scaleFactorOfFirstFixedSurface", 0},
        {"scaledValueOfFirstFixedSurface", n - 1}, {"typeOfSecondFixedSurface", 151},
        {"scaleFactorOfSecondFixedSurface", 0},    {"scaledValueOfSecondFixedSurface", n}};
    out.push_back({soil("t", static_cast<int>(n)), 260360, layer});
    out.push_back({soil("soilw", static_cast<int>(n)), 260199, layer});
  }
  return out;
}

// GRIB 2 before: ECMWF's local parameters stl1-4 and swvl1-4 (discipline
// 192), each on a layer between two depths below land in cm.
std::vector<Field> grib2_layer_soil() {
  std::vector<Field> out;
  const long stl[] = {139, 170, 183, 236}, swvl[] = {39, 40, 41, 42};
  for (int n = 1; n <= 4; ++n) {
    std::vector<Key> layer = {{"typeOfFirstFixedSurface", 106},
                              {"scaleFactorOfFirstFixedSurface", 2},
                              {"scaledValueOfFirstFixedSurface", kTopCm[n - 1]},
                              {"typeOfSecondFixedSurface", 106},
                              {"scaleFactorOfSecondFixedSurface", 2},
                              {"scaledValueOfSecondFixedSurface", kBottomCm[n - 1]}};
    out.push_back({soil("t", n), stl[n - 1], layer});
    out.push_back({soil("soilw", n), swvl[n - 1], layer});
  }
  return out;
}

// The pressure-level fields: u (131), v (132), t (130), r (157), and the
// height as geopotential z (129, m2/s2) or as geopotential height gh (156).
std::vector<Field> air(bool height_as_gh) {
  std::vector<Field> out = {{named("u", "isobaricInhPa"), 131, {}, 1, true},
                            {named("v", "isobaricInhPa"), 132, {}, 1, true},
                            {named("t", "isobaricInhPa"), 130, {}, 1, true},
                            {named("r", "isobaricInhPa"), 157, {}, 1, true}};
  if (height_as_gh)
    out.push_back({named("gh", "isobaricInhPa"), 156, {}, 1, true});
  else
    out.push_back({named("gh", "isobaricInhPa"), 129, {}, kG, true});
  return out;
}

struct Product {
  const char* name;
  const char* table;
  Encoding encoding;
  std::vector<Field> fields;
};

std::vector<Field> join(std::vector<std::vector<Field>> parts) {
  std::vector<Field> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Surface fields. lsm (172) and sp (134) at the surface; msl (151) at the
// surface in ECMWF's GRIB 1, at mean sea level (101) in GRIB 2; the
// topography as surface geopotential z (129) or TIGGE's orog (228002, m).
std::vector<Field> surface(int edition, bool orog) {
  std::vector<Field> out = {{named("lsm", "surface"), 172, {}},
                            {named("sp", "surface"), 134, {}},
                            {named("prmsl", "meanSea"), 151, {}}};
  if (edition == 2) {
    for (Field& f : out) f.level = {{"typeOfFirstFixedSurface", 1}};
    out.back().level = {{"typeOfFirstFixedSurface", 101}};
  }
  std::vector<Key> at_surface;
  if (edition == 2) at_surface = {{"typeOfFirstFixedSurface", 1}};
  if (orog)
    out.push_back({named("orog", "surface"), 228002, at_surface});
  else
    out.push_back({named("orog", "surface"), 129, at_surface, kG});
  return out;
}

std::vector<Product> products() {
  // ECMWF is centre 98; its GRIB 1 parameters are those of its table 128.
  const std::vector<Key> grib1 = {{"centre", 98}, {"table2Version", 128}};
  const std::vector<Key> grib2 = {{"centre", 98}};
  return {
      // The CDS delivers ERA5 analyses in GRIB 1 by default, simple packing,
      // on a regular grid from 90 N and 0 E; as GRIB 2 on request.
      {"ERA5 from the CDS, GRIB 1",
       "era5",
       {1, "grid_simple", false, 20111011, 0, 0, grib1},
       join({air(false), surface(1, false), grib1_soil()})},
      {"ERA5 from the CDS, GRIB 2",
       "era5",
       {2, "grid_simple", false, 20111011, 0, 0, grib2},
       join({air(false), surface(2, false), numbered_soil()})},
      // The open data: GRIB 2, CCSDS packing, columns from 180 W, the 12 h
      // forecast of the day before; gh on pressure levels.
      {"IFS open data since cycle 49r1",
       "ifs-open",
       {2, "grid_ccsds", true, 20111010, 1200, 12, grib2},
       join({air(true), surface(2, false), numbered_soil()})},
      {"IFS open data before cycle 49r1",
       "ifs-open",
       {2, "grid_ccsds", true, 20111010, 1200, 12, grib2},
       join({air(true), surface(2, false), grib2_layer_soil()})},
      // MARS: the IFS analysis in GRIB 1 on a requested regular grid; and
      // TIGGE's names, gh and orog, in GRIB 2.
      {"MARS, GRIB 1",
       "ecmwf",
       {1, "grid_simple", false, 20111011, 0, 0, grib1},
       join({air(false), surface(1, false), grib1_soil()})},
      {"TIGGE's gh and orog from MARS, GRIB 2",
       "ecmwf",
       {2, "grid_simple", false, 20111011, 0, 0, grib2},
       join({air(true), surface(2, true), numbered_soil()})},
  };
}

TEST(ProductTables, EachTableConvertsItsProductsEncodingAndTheCheckerPassesIt) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  const std::vector<Source> sources = gfs_fields(*gfs);
  ASSERT_FALSE(sources.empty());
  for (const Product& p : products()) {
    SCOPED_TRACE(p.name);
    ScopedTempDir tmp;
    std::size_t written = 0;
    for (const Field& f : p.fields)
      for (const Source& s : sources)
        if (f.from(s)) {
          write("product.grb", p.encoding, f, s);
          ++written;
        }
    ASSERT_GT(written, 100u);
    RunResult fe =
        run(GRIB2INPUT_BIN, {"--table", p.table, "-w", "20,60,-30,40", "-o", "case", "product.grb"});
    ASSERT_EQ(fe.status, 0) << fe.err;
    // Only q is derived: none of these files has it, since the sample has none.
    EXPECT_NE(fe.out.find("note: q: no message"), std::string::npos) << fe.out;
    EXPECT_EQ(fe.out.find("note:", fe.out.find("note:") + 1), std::string::npos) << fe.out;
    RunResult conv = run(INPUT2MODELDATA_BIN, {}, "case", kStandardInputFileName);
    ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
    RunResult check = run(INSPECT_WORK_FILE_BIN, {"--check", "fields_2011101100.bin.MULwrk"}, "case");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");
  }
}

}  // namespace
}  // namespace i2m::grib
