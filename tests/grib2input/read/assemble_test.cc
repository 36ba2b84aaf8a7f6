#include "grib2input/read/assemble.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "format/constants.h"
#include "grib2input/decode/field_store.h"
#include "grib2input/decode/humidity.h"
#include "grib2input/errors.h"

namespace i2m::grib {
namespace {

using V = std::vector<float>;

const char* kTable =
    "u   u   isobaricInhPa pl - -\n"
    "v   v   isobaricInhPa pl - -\n"
    "z   gh  isobaricInhPa pl - -\n"
    "t   t   isobaricInhPa pl - -\n"
    "rh  r   isobaricInhPa pl percent -\n"
    "q   q   isobaricInhPa pl - from-rh\n"
    "topo orog surface 0 - -\n"
    "lsm  lsm  surface 0 - 1\n"
    "psfc sp   surface 0 pascal -\n"
    "mslp prmsl meanSea 0 pascal -\n"
    "soilt12 t depthBelowLandLayer 0-10 - -\n"
    "soilt12 t depthBelowLandLayer 10-40 - -\n"
    "soilt34 t depthBelowLandLayer 40-100 - -\n"
    "soilm12 soilw depthBelowLandLayer 0-10 - flag\n"
    "soilm34 soilw depthBelowLandLayer 40-100 - -\n";

// What assembling gives, with every field's values computed from the
// fixture's message values as a run computes them.
struct Result {
  Assembled a;
  std::vector<V> values;  // by node

  std::vector<V> levels_of(Field f) const {
    std::vector<V> out;
    for (NodeId id : a.levels_of(f)) out.push_back(values[id]);
    return out;
  }
  const V& field(Field f) const { return values[a.field(f)]; }
};

// Message fields of a 2 x 1 grid for the table above, by table line.
struct Fixture {
  Table table = parse_table(kTable, "t.table");
  std::vector<std::map<float, V, std::greater<float>>> fields{table.entries.size()};

  std::map<float, V, std::greater<float>>& of(std::size_t line) { return fields[line - 1]; }
  // Every 3D field on `levels`, each point holding 1000·field + level index.
  void air(const V& levels) {
    for (std::size_t line = 1; line <= 5; ++line)
      for (std::size_t k = 0; k < levels.size(); ++k) {
        float v = static_cast<float>(1000 * line + k);
        of(line)[levels[k]] = {v, v};
      }
  }
  void surface() {
    for (std::size_t line : {7, 9, 10}) of(line)[0] = {float(line), float(line)};
    of(11)[0] = {280, kUpstreamFlag};
    of(12)[0] = {284, 290};
    of(13)[0] = {285, 286};
    of(15)[0] = {0.3f, 0.4f};
  }
  Result run(LevelOptions o = {}) {
    Collected c;
    c.cut.rows = {0};
    c.cut.cols = {0, 1};
    c.by_entry.resize(table.entries.size());
    uint64_t number = 0;
    for (std::size_t e = 0; e < fields.size(); ++e)
      for (const auto& kv : fields[e]) c.by_entry[e][kv.first] = {0, ++number};
    Result r{assemble(table, c, o), {}};
    r.values.resize(r.a.nodes.size());
    std::vector<NodeId> every(r.a.nodes.size());
    for (NodeId id = 0; id < every.size(); ++id) every[id] = id;
    FieldStore store(r.a.nodes, every, 2, [&](std::size_t id, const FieldStore::Fill& fill) {
      r.values[id].resize(2);
      fill(r.values[id].data(), 0, 2);
    });
    store.start();
    for (NodeId id = 0; id < every.size(); ++id) {
      const Node& n = r.a.nodes[id];
      if (n.kind != Node::kMessage) continue;
      const V& v = fields[n.entry].at(n.key);
      store.deliver(id, [&](float* out, std::size_t first, std::size_t count) {
        std::copy_n(v.data() + first, count, out);
      });
    }
    return r;
  }
};

TEST(Assemble, TakesEveryFieldAtTheChosenLevels) {
  Fixture f;
  f.air({1000, 925, 850, 700, 500, 300, 200});
  f.surface();
  Result a = f.run();
  EXPECT_EQ(a.a.levels, (V{1000, 925, 850, 700, 500, 300, 200}));
  EXPECT_EQ(a.levels_of(Field::kU).size(), 7u);
  EXPECT_EQ(a.levels_of(Field::kT)[6], (V{4006, 4006}));
  EXPECT_EQ(a.field(Field::kTopo), (V{7, 7}));
  EXPECT_EQ(a.field(Field::kMslp), (V{10, 10}));
  EXPECT_EQ(a.field(Field::kLsm), (V{1, 1}));                              // fallback value
  EXPECT_EQ(a.field(Field::kSoilm12), (V{kUpstreamFlag, kUpstreamFlag}));  // fallback flag
  EXPECT_EQ(a.field(Field::kSoilm34), (V{0.3f, 0.4f}));                    // one layer: copied exactly
  // 0-10 and 10-40 cm weighted 1 : 3; a flagged layer flags the point.
  EXPECT_EQ(a.field(Field::kSoilt12), (V{283, kUpstreamFlag}));
  EXPECT_EQ(a.field(Field::kSoilt34), (V{285, 286}));
  // Only the lowest nz − 5 levels of q, derived from rh and t.
  ASSERT_EQ(a.levels_of(Field::kQ).size(), 2u);
  EXPECT_EQ(a.a.notes.size(), 3u);
}

TEST(Assemble, DerivesPlausibleSpecificHumidity) {
  Fixture f;
  f.air({1000, 900, 800, 700, 600, 500});
  f.surface();
  for (auto& [p, v] : f.of(4)) v = {293.15f, 253.15f};
  for (auto& [p, v] : f.of(5)) v = {0.5f, kUpstreamFlag};
  Result a = f.run();
  ASSERT_EQ(a.levels_of(Field::kQ).size(), 1u);
  EXPECT_NEAR(a.levels_of(Field::kQ)[0][0], 0.00730f, 0.00002f);  // 50 % at 20 C, 1000 hPa
  EXPECT_EQ(a.levels_of(Field::kQ)[0][1], kUpstreamFlag);
}

TEST(Assemble, ListsEverythingMissingAtOnce) {
  Fixture f;
  f.air({1000, 850, 500});
  f.of(5).erase(850);  // rh lacks 850 hPa
  f.surface();
  f.of(9).clear();   // no surface pressure
  f.of(12).clear();  // no 10-40 cm soil temperature
  LevelOptions o;
  o.choice = LevelChoice::kList;
  o.list = {1000, 850, 700};
  try {
    f.run(o);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("lack 8 field(s)"), std::string::npos) << what;
    for (const char* item : {"\n  u at 700 hPa (table line 1: u u isobaricInhPa pl - -)", "\n  rh at 850 hPa",
                             "\n  rh at 700 hPa", "\n  t at 700 hPa",
                             "\n  psfc: no message (table line 9: psfc sp surface 0 pascal -)",
                             "\n  soilt12: no message (table line 12"})
      EXPECT_NE(what.find(item), std::string::npos) << item << " in " << what;
  }
}

// Products name a field differently (MARS z, the open data gh; soil by a
// parameter per layer or by one parameter with the layer's number): the
// first alternative with messages feeds it, the others are only named when
// none has any.
TEST(Assemble, AlternativesFeedAFieldFromTheFirstThatHasMessages) {
  Fixture f;
  f.table = parse_table(std::string(kTable) +
                            "z   z   isobaricInhPa pl geopotential -\n"  // line 16
                            "soilt12 sot * 1:0-10 - -\n"                 // line 17
                            "topo z surface 0 geopotential -\n",         // line 18
                        "t.table");
  f.fields.resize(f.table.entries.size());
  f.air({1000, 500});
  f.surface();
  f.of(16) = f.of(3);
  for (auto& [p, v] : f.of(16)) v = {v[0] + 1, v[1] + 1};
  f.of(3).clear();
  f.of(17) = {{0, {270, 271}}};
  f.of(11).clear();
  f.of(18) = {{0, {99, 99}}};  // line 7 has messages too, and comes first
  Result r = f.run();
  EXPECT_EQ(r.levels_of(Field::kZ), (std::vector<V>{{3001, 3001}, {3002, 3002}}));
  // Layers 0-10 (from line 17) and 10-40 (line 12), weighted 10:30.
  EXPECT_EQ(r.field(Field::kSoilt12)[0], (10 * 270.0f + 30 * 284.0f) / 40);
  EXPECT_EQ(r.field(Field::kTopo), (V{7, 7}));

  f.of(16).clear();
  f.of(17).clear();
  try {
    f.run();
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    std::string what = e.what();
    for (const char* item :
         {"\n  z: no message (table lines 3: z gh isobaricInhPa pl - - or 16: z z "
          "isobaricInhPa pl geopotential -)",
          "\n  soilt12: no message (table lines 11: soilt12 t depthBelowLandLayer 0-10 - - or "
          "17: soilt12 sot * 1:0-10 - -)"})
      EXPECT_NE(what.find(item), std::string::npos) << item << " in " << what;
  }
}

TEST(Assemble, FillsMissingLevelsAsAsked) {
  Fixture f;
  f.air({1000, 850, 500});
  f.of(5).erase(850);
  f.of(5)[1000] = {0.8f, kUpstreamFlag};
  f.of(5)[500] = {0.4f, 0.3f};
  f.surface();
  LevelOptions o;
  o.choice = LevelChoice::kList;
  o.list = {1000, 850, 500, 300};

  o.fill = Fill::kFlag;
  Result flagged = f.run(o);
  EXPECT_EQ(flagged.levels_of(Field::kRh)[1], (V{kUpstreamFlag, kUpstreamFlag}));
  EXPECT_EQ(flagged.levels_of(Field::kU)[3], (V{kUpstreamFlag, kUpstreamFlag}));

  o.fill = Fill::kInterpolate;
  Result a = f.run(o);
  V rh850 = a.levels_of(Field::kRh)[1];
  EXPECT_NEAR(rh850[0], 0.8f - 0.4f * std::log(1000.0f / 850.0f) / std::log(2.0f), 1e-6f);
  EXPECT_EQ(rh850[1], kUpstreamFlag);
  EXPECT_EQ(a.levels_of(Field::kU)[3], (V{kUpstreamFlag, kUpstreamFlag}));  // above the top: not extrapolated
  bool noted = false;
  for (const std::string& n : a.a.notes)
    noted = noted || n == "rh at 850 hPa: no message; interpolated in log pressure";
  EXPECT_TRUE(noted);
}

TEST(Assemble, CommonLevelsIgnoreSpecificHumidity) {
  Fixture f;
  f.air({1000, 850, 500, 300, 200, 100, 50});
  f.surface();
  for (float p : {1000.0f, 850.0f}) f.of(6)[p] = {0.01f, 0.02f};  // q on two levels only
  Result a = f.run();
  EXPECT_EQ(a.a.levels.size(), 7u);
  EXPECT_EQ(a.levels_of(Field::kQ)[1], (V{0.01f, 0.02f}));
  EXPECT_EQ(a.a.dropped, "");
}

TEST(Assemble, SpecificHumidityOnFewerLevelsIsDerivedWhereItLacks) {
  Fixture f;
  f.air({1000, 850, 500, 300, 200, 100, 50});
  f.surface();
  f.of(6)[1000] = {0.01f, 0.02f};
  f.of(4)[850] = {293.15f, 293.15f};
  f.of(5)[850] = {0.5f, kUpstreamFlag};
  Result a = f.run();
  ASSERT_EQ(a.levels_of(Field::kQ).size(), 2u);
  EXPECT_EQ(a.levels_of(Field::kQ)[0], (V{0.01f, 0.02f}));
  EXPECT_EQ(a.levels_of(Field::kQ)[1], (V{specific_humidity(0.5f, 293.15f, 850), kUpstreamFlag}));
  EXPECT_EQ(a.a.notes.front(), "q at 850 hPa: no message; derived from rh and t");
}

TEST(Assemble, CommonLevelsNameWhatTheyLeaveOut) {
  Fixture f;
  f.air({1000, 850, 500});
  f.surface();
  f.of(5).erase(850);  // rh
  f.of(1).erase(500);  // u
  f.of(2).erase(500);  // v
  Result a = f.run();
  EXPECT_EQ(a.a.levels, (V{1000}));
  EXPECT_EQ(a.a.dropped,
            "--levels common leaves out 2 level(s) that not every 3D field has: "
            "850 hPa (no rh) 500 hPa (no u v)");
}

TEST(Assemble, FewerThanSixLevelsCarryNoSpecificHumidity) {
  Fixture f;
  f.air({1000, 850, 700, 500});
  f.surface();
  Result a = f.run();
  EXPECT_TRUE(a.levels_of(Field::kQ).empty());
}

}  // namespace
}  // namespace i2m::grib
