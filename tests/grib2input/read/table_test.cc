#include "grib2input/read/table.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "common/failure.h"
#include "format/constants.h"
#include "support/throw_message.h"

namespace i2m::grib {
namespace {

// One entry per field; tests replace single lines.
const char* kMinimal =
    "# field param typeOfLevel level conversion fallback\n"
    "u   u   isobaricInhPa pl - -\n"
    "v   v   isobaricInhPa pl - -\n"
    "z   gh  isobaricInhPa pl - -\n"
    "t   t   isobaricInhPa pl - -\n"
    "rh  r   isobaricInhPa pl percent -\n"
    "q   q   isobaricInhPa pl - from-rh\n"
    "topo orog surface 0 - -\n"
    "lsm  lsm  surface 0 - 1\n"
    "psfc sp   surface 0 pascal -\n"
    "mslp prmsl/msl/0.3.1/2.2 meanSea 0 pascal flag   # alternatives\n"
    "\n"
    "soilt12 t depthBelowLandLayer 0-10 - -\n"
    "soilt12 t depthBelowLandLayer 10-40 - -\n"
    "soilt34 t depthBelowLandLayer 40-100 - -\n"
    "soilm12 soilw * 0-10.5 - -\n"
    "soilm34 soilw * 40-100 - -\n";

std::string replace_line(std::string text, int line, const std::string& with) {
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) start = text.find('\n', start) + 1;
  std::size_t end = text.find('\n', start);
  return text.replace(start, end - start, with);
}

TEST(Table, ParsesEveryColumn) {
  Table t = parse_table(kMinimal, "x.table");
  ASSERT_EQ(t.entries.size(), 15u);
  const Entry& rh = *t.of(Field::kRh)[0];
  EXPECT_TRUE(rh.pressure_levels);
  EXPECT_EQ(rh.type_of_level, "isobaricInhPa");
  EXPECT_EQ(rh.conversion, Conversion::kPercent);
  EXPECT_EQ(rh.line, 6);

  const Entry& mslp = *t.of(Field::kMslp)[0];
  ASSERT_EQ(mslp.params.size(), 4u);
  EXPECT_EQ(mslp.params[1].short_name, "msl");
  EXPECT_EQ(mslp.params[2].edition, 2);
  EXPECT_EQ(mslp.params[2].code, (std::array<long, 3>{0, 3, 1}));
  EXPECT_EQ(mslp.params[3].edition, 1);
  EXPECT_EQ(mslp.params[3].code[0], 2);
  EXPECT_EQ(mslp.params[3].code[1], 2);
  EXPECT_EQ(mslp.level, 0);
  EXPECT_EQ(mslp.fallback.kind, Fallback::kFlag);
  EXPECT_EQ(t.of(Field::kLsm)[0]->fallback.kind, Fallback::kValue);
  EXPECT_EQ(t.of(Field::kLsm)[0]->fallback.value, 1.0f);
  EXPECT_EQ(t.of(Field::kQ)[0]->fallback.kind, Fallback::kFromRh);

  auto soil = t.of(Field::kSoilt12);
  ASSERT_EQ(soil.size(), 2u);
  EXPECT_EQ(*soil[1]->layer, (std::array<double, 2>{10, 40}));
  EXPECT_EQ(*t.of(Field::kSoilm12)[0]->layer, (std::array<double, 2>{0, 10.5}));
  EXPECT_EQ(t.of(Field::kSoilm12)[0]->type_of_level, "*");
}

TEST(Table, ReportsTheLineAndTheFault) {
  struct Bad {
    int line;
    std::string text;
    std::string says;
  };
  for (const Bad& b : std::vector<Bad>{
           {2, "wind u isobaricInhPa pl - -", "line 2: unknown field \"wind\""},
           {2, "u u isobaricInhPa pl -", "line 2: expected 6 columns"},
           {2, "u 0.2.2.1 isobaricInhPa pl - -", "neither a shortName nor T.P nor D.C.N"},
           {2, "u 0.x isobaricInhPa pl - -", "neither a shortName nor T.P nor D.C.N"},
           {2, "u u/ isobaricInhPa pl - -", "empty parameter name"},
           {2, "u u isobaricInhPa 850 - -", "field u is 3D: its level must be pl"},
           {2, "u u surface pl - -", "pressure levels need typeOfLevel isobaricInhPa"},
           {8, "topo orog surface pl - -", "field topo is not 3D"},
           {8, "topo orog surface 0-10 - -", "cannot have a layer"},
           {8, "topo orog surface x - -", "is not pl, a level or TOP-BOTTOM"},
           {13, "soilt12 t depthBelowLandLayer 0 - -", "needs a layer"},
           {13, "soilt12 t depthBelowLandLayer 10-10 - -", "TOP below BOTTOM"},
           {14, "soilt12 t depthBelowLandLayer 10-40 - flag",
            "line 14: soil field soilt12: every layer needs the same fallback as on line 13"},
           {6, "rh r isobaricInhPa pl fraction -", "unknown conversion \"fraction\""},
           {6, "rh r isobaricInhPa pl percent from-rh", "from-rh is for field q only"},
           {6, "rh r isobaricInhPa pl percent maybe", "unknown fallback \"maybe\""},
           {6, "u u isobaricInhPa pl - -", "line 6: field u is already given on line 2"},
           {6, "u u isobaricInhPa pl - flag", "line 6: field u is already given on line 2"},
           {12, "z z isobaricInhPa pl geopotential flag",
            "line 12: field z: every alternative needs the same fallback as on line 4"},
           {12, "soilt12 sot * x:0-10 - -", "is not N:TOP-BOTTOM with a layer number N"},
           {12, "soilt12 sot * 1: - -", "soil layer number without a layer TOP-BOTTOM"},
           {12, "topo z surface 1:0-10 geopotential -", "cannot have a layer"},
       }) {
    try {
      parse_table(replace_line(kMinimal, b.line, b.text), "x.table");
      ADD_FAILURE() << "no error for: " << b.text;
    } catch (const ContentError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("x.table: ", 0), 0u) << what;
      EXPECT_NE(what.find(b.says), std::string::npos) << what;
    }
  }
}

TEST(Table, ReadsAlternativesAndNumberedSoilLayers) {
  Table t = parse_table(replace_line(replace_line(kMinimal, 12, "z z isobaricInhPa pl geopotential -"), 17,
                                     "soilm34 vsw * 3:40-100 - -"),
                        "x.table");
  ASSERT_EQ(t.of(Field::kZ).size(), 2u);
  EXPECT_EQ(t.of(Field::kZ)[1]->conversion, Conversion::kGeopotential);
  const Entry& vsw = *t.of(Field::kSoilm34)[0];
  EXPECT_EQ(vsw.layer_number, 3);
  EXPECT_EQ(*vsw.layer, (std::array<double, 2>{40, 100}));
  EXPECT_FALSE(t.of(Field::kSoilm12)[0]->layer_number);
}

TEST(Table, NamesEveryFieldItLacksAtOnce) {
  std::string text = replace_line(replace_line(kMinimal, 7, "# no q"), 17, "");
  EXPECT_THROW_MSG(parse_table(text, "x.table"), ContentError, "x.table: no entry for field(s) q, soilm34");
}

TEST(Table, ShippedTablesParse) {
  struct Shipped {
    const char* name;
    std::size_t entries, per_soil_field;  // two layers, each with its alternatives
  };
  for (const Shipped& s : {Shipped{"gfs.table", 18, 2}, Shipped{"ecmwf.table", 28, 4},
                           Shipped{"era5.table", 26, 4}, Shipped{"ifs-open.table", 27, 4}}) {
    Table t = read_table(std::string(I2M_TABLE_DIR) + "/" + s.name);
    EXPECT_EQ(t.entries.size(), s.entries) << s.name;
    for (Field f : {Field::kSoilt12, Field::kSoilt34, Field::kSoilm12, Field::kSoilm34})
      EXPECT_EQ(t.of(f).size(), s.per_soil_field) << s.name;
  }
}

TEST(Table, MissingFileIsAnIoError) { EXPECT_THROW(read_table("/nonexistent/x.table"), IoError); }

TEST(Convert, ChangesUnitsAndKeepsTheFlag) {
  EXPECT_EQ(convert(Conversion::kNone, 287.25), 287.25f);
  EXPECT_EQ(convert(Conversion::kPercent, 55.0), 0.55f);
  EXPECT_EQ(convert(Conversion::kPascal, 101325.0), 1013.25f);
  EXPECT_EQ(convert(Conversion::kGeopotential, 9.80665 * 1500.0), 1500.0f);
  EXPECT_EQ(convert(Conversion::kNone, 1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(convert(Conversion::kNone, -1e300), -std::numeric_limits<float>::infinity());
  for (Conversion c :
       {Conversion::kNone, Conversion::kPercent, Conversion::kPascal, Conversion::kGeopotential})
    EXPECT_EQ(convert(c, static_cast<double>(kUpstreamFlag)), kUpstreamFlag);
}

}  // namespace
}  // namespace i2m::grib
