#include "convert/output/work_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/failure.h"
#include "common/namefield.h"
#include "convert/thermo/derive_specific_humidity.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;

constexpr int32_t kNx = 4, kNy = 3, kNz = 2;

// A 4 × 3 × 2 grid whose every value tells where it came from: field f
// (uw 1, vw 2, ht 3, surface slot s as 5 + s), level or slot k, point (i, j).
// Temperature (field 5) and relative humidity differ from point to point
// within their ranges, so that the humidity derived from them (field 4) does
// too.
struct Case {
  WorkArrays wa;
  Case() : wa(make_work_arrays(kNx, kNy, kNz)) {
    float* fields[] = {wa.uw(), wa.vw(), wa.ht()};
    for (int k = 1; k <= kNz; ++k)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) {
          const std::size_t p = (j - 1) * kNx + i - 1;
          for (int f = 0; f < 3; ++f) wa.level(fields[f], k)[p] = value(f + 1, k, i, j);
          wa.level(wa.tp(), k)[p] = temperature(k, i, j);
          wa.level(wa.rh(), k)[p] = static_cast<float>(10 * k + j + i);
        }
    wa.pr()[0] = 1000.0f;
    wa.pr()[1] = 500.0f;
    for (int s = 1; s <= 12; ++s)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) wa.level(wa.slp(), s)[(j - 1) * kNx + i - 1] = value(5 + s, 1, i, j);
  }
  static float value(int f, int k, int i, int j) {
    return static_cast<float>(f * 1000 + k * 100 + j * 10 + i) + 0.5f;
  }
  static float temperature(int k, int i, int j) { return static_cast<float>(300 - 20 * k - 2 * j - i); }
  float humidity(int k, int i, int j) const {
    float q;
    derive_specific_humidity(wa, k, (j - 1) * kNx + i - 1, 1, &q);
    return q;
  }
  // What record field f, level or slot k holds at (i, j).
  float expected(int f, int k, int i, int j) const {
    return f == 4 ? humidity(k, i, j) : f == 5 ? temperature(k, i, j) : value(f, k, i, j);
  }
};

float le_float(const std::string& bytes, std::size_t at) {
  uint32_t w = 0;
  for (int b = 3; b >= 0; --b) w = (w << 8) | static_cast<unsigned char>(bytes[at + b]);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}

std::string run(Case& c, const std::string& inpath, std::ostream& out) {
  WorkFile wf = open_work_file(inpath, kNx, kNy, out);
  write_work_records(wf, c.wa, out);
  close_work_file(wf);
  return wf.name;
}

TEST(WorkFile, RecordLayout) {
  ScopedTempDir dir;
  Case c;
  c.wa.uw()[0] = 1.0f;  // (1, 1) of level 1
  std::ostringstream out;
  ASSERT_EQ(run(c, "anl.bin", out), "anl.bin.MULwrk");
  const std::string bytes = read_file("anl.bin.MULwrk");
  ASSERT_EQ(bytes.size(), 1056u);  // 22 records of 48 bytes
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\x3f", 4));

  // Record r holds field f at level or slot k.
  const struct {
    int record, field, k;
  } records[] = {{1, 1, 1},   {2, 1, 2},   {3, 2, 1},   {4, 2, 2},   {5, 3, 1},   {6, 3, 2},
                 {7, 4, 1},   {8, 4, 2},   {9, 5, 1},   {10, 5, 2},  {11, 6, 1},  {12, 7, 1},
                 {13, 8, 1},  {14, 9, 1},  {15, 10, 1}, {16, 11, 1}, {17, 12, 1}, {18, 13, 1},
                 {19, 14, 1}, {20, 15, 1}, {21, 16, 1}, {22, 17, 1}};
  for (const auto& r : records) {
    for (int j = 1; j <= kNy; ++j) {
      for (int i = 1; i <= kNx; ++i) {
        const std::size_t at = (r.record - 1) * 48 + 4 * ((j - 1) * kNx + (i - 1));
        const float want = r.record == 1 && i == 1 && j == 1 ? 1.0f : c.expected(r.field, r.k, i, j);
        ASSERT_EQ(le_float(bytes, at), want) << "record " << r.record << " (" << i << ", " << j << ")";
      }
    }
  }
}

// The humidity is derived a piece at a time: on a grid of more points than
// one piece, every point of every level still takes its own inputs.
TEST(WorkFile, HumidityOfAGridLargerThanOnePiece) {
  ScopedTempDir dir;
  constexpr int32_t nx = 300, ny = 250, nz = 2;
  WorkArrays wa = make_work_arrays(nx, ny, nz);
  const std::size_t nxy = wa.nxy();
  for (std::size_t p = 0; p < nxy * nz; ++p) {
    wa.tp()[p] = 230.0f + static_cast<float>(p % 7919) * 0.01f;
    wa.rh()[p] = static_cast<float>(p % 101);
  }
  wa.pr()[0] = 1000.0f;
  wa.pr()[1] = 850.0f;
  std::ostringstream out;
  WorkFile wf = open_work_file("big", nx, ny, out);
  write_work_records(wf, wa, out);
  close_work_file(wf);
  const std::string bytes = read_file("big.MULwrk");
  ASSERT_EQ(bytes.size(), (5u * nz + 12) * 4 * nxy);
  for (std::size_t k = 1; k <= nz; ++k)
    for (std::size_t p = 0; p < nxy; ++p) {
      float want;
      derive_specific_humidity(wa, k, p, 1, &want);
      const std::size_t at = 4 * ((3 * nz + k - 1) * nxy + p);
      ASSERT_EQ(std::bit_cast<uint32_t>(le_float(bytes, at)), std::bit_cast<uint32_t>(want))
          << "level " << k << " point " << p;
    }
}

TEST(WorkFile, ValuesAreWrittenBitForBit) {
  ScopedTempDir dir;
  Case c;
  const uint32_t nan_bits = 0x7fc01234u;
  std::memcpy(&c.wa.level(c.wa.vw(), 2)[5], &nan_bits, 4);
  c.wa.level(c.wa.tp(), 1)[7] = -99999.0f;
  c.wa.level(c.wa.slp(), 12)[11] = -0.0f;
  std::ostringstream out;
  run(c, "anl.bin", out);
  const std::string bytes = read_file("anl.bin.MULwrk");
  ASSERT_EQ(bytes.size(), 1056u);
  EXPECT_EQ(bytes.substr(3 * 48 + 20, 4), std::string("\x34\x12\xc0\x7f", 4));
  EXPECT_EQ(le_float(bytes, 8 * 48 + 28), -99999.0f);
  EXPECT_EQ(bytes.substr(21 * 48 + 44, 4), std::string("\x00\x00\x00\x80", 4));
}

TEST(WorkFile, ConsoleLinesAndNameFromTheStem) {
  ScopedTempDir dir;
  std::filesystem::create_directory("data");
  Case c;
  std::ostringstream out;
  EXPECT_EQ(run(c, "data/anl.bin", out), "data/anl.bin.MULwrk");
  EXPECT_EQ(out.str(), " data/anl.bin.MULwrk " + std::string(235, ' ') + "\n" +
                           " MULwrk  data ---> data/anl.bin.MULwrk\n"
                           " past 14 close\n"
                           " starting writes to unit1\n");
  EXPECT_EQ(read_file("data/anl.bin.MULwrk").size(), 1056u);
}

// What stands at the name is replaced, never written through: a larger
// earlier file leaves no tail, a symlink's target and a hard link's other
// name keep their bytes. The new file gets the mode of a plain create.
TEST(WorkFile, ReplacesWhatIsAtTheName) {
  ScopedTempDir dir;
  Case c;
  std::ostringstream out;
  run(c, "fresh", out);
  const std::string fresh = read_file("fresh.MULwrk");
  const std::string other(5000, '\xff');
  testing::write_file("larger.MULwrk", other);
  testing::write_file("target", other);
  ASSERT_EQ(symlink("target", "linked.MULwrk"), 0);
  ASSERT_EQ(link("target", "hard.MULwrk"), 0);
  const mode_t saved = umask(027);
  for (const char* stem : {"larger", "linked", "hard"}) {
    SCOPED_TRACE(stem);
    run(c, stem, out);
    const std::string name = std::string(stem) + ".MULwrk";
    EXPECT_EQ(read_file(name), fresh);
    const auto st = std::filesystem::symlink_status(name);
    EXPECT_EQ(st.type(), std::filesystem::file_type::regular);
    EXPECT_EQ(st.permissions(), std::filesystem::perms(0640));
  }
  umask(saved);
  EXPECT_EQ(read_file("target"), other);
}

TEST(WorkFile, OpenFailuresNameTheFileAndLeaveNothing) {
  ScopedTempDir dir;
  std::ostringstream out;
  try {
    open_work_file("no/such/dir/anl.bin", kNx, kNy, out);
    FAIL() << "opened a file in a missing directory";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("no/such/dir/anl.bin.MULwrk"), std::string::npos) << e.what();
  }
  std::filesystem::create_directory("taken.MULwrk");
  try {
    open_work_file("taken", kNx, kNy, out);
    FAIL() << "opened over a directory";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "taken.MULwrk: cannot open for writing: Is a directory");
  }
  // A run that ends before the close takes its temporary with it.
  {
    Case c;
    WorkFile wf = open_work_file("dropped", kNx, kNy, out);
    write_work_records(wf, c.wa, out);
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"taken.MULwrk"});
}

}  // namespace
}  // namespace i2m
