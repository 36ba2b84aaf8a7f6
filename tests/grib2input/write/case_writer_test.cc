#include "grib2input/write/case_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "convert/driver/run_configuration.h"
#include "format/constants.h"
#include "grib2input/decode/field_store.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using testing::read_file;
using testing::ScopedTempDir;

NodeId add_constant(Assembled& a, float v) {
  Node n;
  n.kind = Node::kConstant;
  n.value = v;
  a.nodes.push_back(n);
  return a.nodes.size() - 1;
}

// A 3 x 2 window whose every field is the constant of its record's role:
// topo 1, lsm 2, psfc 3, mslp 4, u 10+k, v 20+k, z 30+k, t 40+k, rh 50+k,
// q 60+k, soil 71 to 74.
Assembled constant_case(const std::vector<float>& levels) {
  Assembled a;
  a.nxy = 6;
  a.levels = levels;
  for (std::size_t f = 0; f < 6; ++f) {
    std::size_t n =
        f == 5 ? static_cast<std::size_t>(q_levels(static_cast<int32_t>(levels.size()))) : levels.size();
    for (std::size_t k = 1; k <= n; ++k)
      a.air[f].push_back(add_constant(a, static_cast<float>(10 * (f + 1) + k)));
  }
  float surface[8] = {1, 2, 3, 4, 71, 72, 73, 74};
  for (std::size_t s = 0; s < 8; ++s) a.surface[s] = add_constant(a, surface[s]);
  a.unused = add_constant(a, kUpstreamFlag);
  return a;
}

Cut window_3x2() {
  Cut c;
  c.rows = {0, 1};
  c.cols = {0, 1, 2};
  c.lat_south = 20000000;
  c.lat_north = 22500000;
  c.lon_west = -30000000;
  c.lon_east = -25000000;
  c.dlat = c.dlon = 2500000;
  return c;
}

// Writes the case as a run does, message fields from `messages`.
CaseFiles write(const std::string& dir, const std::string& label, const Assembled& a,
                const std::map<NodeId, std::vector<float>>& messages = {}) {
  StagedCase staged(dir, label, "2011101100", window_3x2(), a, [&](const RecordWriter& w) {
    FieldStore store(a.nodes, record_sequence(a), a.nxy,
                     [&](std::size_t r, const FieldStore::Fill& fill) { w.write(r, fill); });
    store.start();
    for (const auto& [id, v] : messages)
      store.deliver(id, [&v](float* out, std::size_t first, std::size_t count) {
        std::copy_n(v.data() + first, count, out);
      });
  });
  staged.put_in_place();
  return staged.files();
}

// The first value of every record of a big-endian framed file of 6-point
// records, checking each record's framing on the way.
std::vector<float> first_values(const std::string& bytes) {
  std::vector<float> v;
  const std::size_t rec = 4 + 24 + 4;
  EXPECT_EQ(bytes.size() % rec, 0u);
  for (std::size_t off = 0; off + rec <= bytes.size(); off += rec) {
    const char head[4] = {0, 0, 0, 24};
    EXPECT_EQ(std::memcmp(bytes.data() + off, head, 4), 0) << "leading length at " << off;
    EXPECT_EQ(std::memcmp(bytes.data() + off + 28, head, 4), 0) << "trailing length at " << off;
    uint32_t w = 0;
    for (int b = 0; b < 4; ++b) w = w << 8 | static_cast<unsigned char>(bytes[off + 4 + b]);
    v.push_back(std::bit_cast<float>(w));
  }
  return v;
}

TEST(CaseWriter, RecordsFollowTheRecordTable) {
  ScopedTempDir dir;
  // Eight levels: the file carries q on the lowest three, 6·8 + 8 records.
  write("case", "label", constant_case({1000, 925, 850, 700, 500, 300, 200, 100}));
  std::vector<float> expect = {1, 2, 3};
  for (int f : {10, 20, 30})
    for (int k = 1; k <= 8; ++k) expect.push_back(float(f + k));
  expect.push_back(4);
  for (int f : {40, 50})
    for (int k = 1; k <= 8; ++k) expect.push_back(float(f + k));
  for (int k = 1; k <= 3; ++k) expect.push_back(float(60 + k));
  for (int n = 0; n < 5; ++n) expect.push_back(kUpstreamFlag);
  for (float s : {71.0f, 72.0f, 73.0f, 74.0f}) expect.push_back(s);
  ASSERT_EQ(expect.size(), 56u);
  EXPECT_EQ(first_values(read_file("case/fields_2011101100.bin")), expect);
}

TEST(CaseWriter, FewerThanFiveLevelsGiveFiveNzPlusThirteenRecords) {
  ScopedTempDir dir;
  write(".", "label", constant_case({1000, 850, 500, 200}));
  std::vector<float> v = first_values(read_file("fields_2011101100.bin"));
  ASSERT_EQ(v.size(), 33u);
  EXPECT_EQ(v[3 + 12 + 1 + 8 - 1], 54.0f);  // the last rh record
  EXPECT_EQ(v[24], kUpstreamFlag);          // then straight on to the unused records
}

TEST(CaseWriter, ValuesAreBigEndianInRowOrder) {
  ScopedTempDir dir;
  Assembled a = constant_case({1000});
  a.nodes[a.surface[0]].kind = Node::kMessage;  // topo, the first record
  write(".", "label", a, {{a.surface[0], {1.0f, 2, 3, 4, 5, 6}}});
  std::string bytes = read_file("fields_2011101100.bin");
  const unsigned char one[] = {0x3f, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data() + 4, one, 8), 0);
}

TEST(CaseWriter, ControlFileReadsBackExactly) {
  ScopedTempDir dir;
  // Levels that are not short decimals must still come back bit for bit.
  std::vector<float> levels = {1000, 92.5f, 0.4f, 1.0f / 3.0f, 7e-5f};
  write(".", "gfs-2011101100", constant_case(levels));
  RunConfig cfg;
  WorkArrays wa;
  std::ostringstream out;
  read_run_configuration(cfg, wa, out);
  EXPECT_EQ(cfg.label, "gfs-2011101100      ");
  EXPECT_EQ(cfg.nx, 3);
  EXPECT_EQ(cfg.ny, 2);
  EXPECT_EQ(cfg.nz, 5);
  EXPECT_EQ(cfg.gridtype, 0);
  EXPECT_EQ(cfg.lat1, 20000);
  EXPECT_EQ(cfg.lon1, -30000);
  EXPECT_EQ(cfg.lat2, 22500);
  EXPECT_EQ(cfg.lon2, -25000);
  EXPECT_EQ(cfg.dlon, 2500);
  EXPECT_EQ(cfg.dlat, 2500);
  for (std::size_t k = 0; k < levels.size(); ++k)
    EXPECT_EQ(std::bit_cast<uint32_t>(wa.pr()[k]), std::bit_cast<uint32_t>(levels[k])) << k;
  EXPECT_EQ(read_file("adate.txt"), "2011101100\n");
  EXPECT_EQ(read_file("stdin.txt"), "fields_2011101100.bin\n2011101100\n");
}

}  // namespace
}  // namespace i2m::grib
