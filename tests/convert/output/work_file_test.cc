#include "convert/output/work_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/failure.h"
#include "common/namefield.h"
#include "convert/checks/check_missing_data.h"
#include "convert/checks/complete_surface_fields.h"
#include "convert/driver/run_configuration.h"
#include "convert/input/read_input_fields.h"
#include "convert/thermo/derive_specific_humidity.h"
#include "format/chain_names.h"
#include "format/constants.h"
#include "samplecase/sample_case.h"
#include "support/temp_dir.h"
#include "support/throw_message.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;

constexpr int32_t kNx = 4, kNy = 3, kNz = 2;

// A case written into the working directory as `input`, read a first time
// and planned by the checks as the driver does it.
struct Prepared {
  RunConfig cfg;
  WorkArrays wa;
  InputFields in;
  explicit Prepared(const SampleCase& c, const std::string& input = "anl.bin") {
    write_case(c, ".", input);
    std::ostringstream out;
    read_run_configuration(cfg, wa, out);
    in = read_input_fields(input, cfg, wa, out, out);
    check_missing_data(cfg, wa, out);
    complete_surface_fields(cfg, wa, out);
  }
};

// Writes the work file of `p` beside `input` and puts it in place; returns
// its name.
std::string run(Prepared& p, const std::string& input, std::ostream& out) {
  WorkFile wf = open_work_file(input, p.cfg.nx, p.cfg.ny, out);
  write_work_records(wf, p.cfg, p.in, p.wa, out);
  close_work_file(wf);
  return wf.name;
}

// A 4 × 3 × 2 case whose every value tells where it came from: field f
// (uw 1, vw 2, ht 3, tp 5, surface slot s of the file as 5 + s), level k,
// point (i, j). The soil has no empty cell and its moisture stays below the
// cap, the mask is 0 or 1, so that they come through unchanged. Temperature
// and relative humidity differ from point to point within their ranges, so
// that the humidity derived from them does too.
SampleCase marked_case() {
  SampleCase c = make_sample_case(kNx, kNy, kNz);
  const auto value = [](int f, int k, int i, int j) {
    return static_cast<float>(f * 1000 + k * 100 + j * 10 + i) + 0.5f;
  };
  for (int k = 1; k <= kNz; ++k)
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const std::size_t p = ((k - 1) * kNy + (j - 1)) * kNx + i - 1;
        c.uw[p] = value(1, k, i, j);
        c.vw[p] = value(2, k, i, j);
        c.ht[p] = value(3, k, i, j);
        c.tp[p] = static_cast<float>(300 - 20 * k - 2 * j - i);
        c.rh[p] = static_cast<float>(10 * k + j + i) / 100.0f;
      }
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i) {
      const std::size_t p = (j - 1) * kNx + i - 1;
      c.lsm[p] = static_cast<float>((i + j) % 2);
      c.mslp[p] = value(7, 1, i, j);
      c.psfc[p] = value(8, 1, i, j);
      c.topo[p] = value(9, 1, i, j);
      c.soilt12[p] = value(10, 1, i, j);
      c.soilm12[p] = value(11, 1, i, j) / 1e5f;
      c.soilt34[p] = value(16, 1, i, j);
      c.soilm34[p] = value(17, 1, i, j) / 1e5f;
    }
  return c;
}

float le_float(const std::string& bytes, std::size_t at) {
  uint32_t w = 0;
  for (int b = 3; b >= 0; --b) w = (w << 8) | static_cast<unsigned char>(bytes[at + b]);
  float v;
  std::memcpy(&v, &w, 4);
  return v;
}

// The humidity the work file must hold at point p of level k (from 1).
float humidity(const SampleCase& c, std::size_t k, std::size_t p) {
  const std::size_t at = (k - 1) * static_cast<std::size_t>(c.nx * c.ny) + p;
  const float rh = c.rh[at] * 100.0f;
  float q;
  derive_specific_humidity(&c.tp[at], &rh, c.levels[k - 1], &q, 1);
  return q;
}

TEST(WorkFile, RecordLayout) {
  ScopedTempDir dir;
  SampleCase c = marked_case();
  c.uw[0] = 1.0f;  // (1, 1) of level 1
  Prepared p(c);
  std::ostringstream out;
  ASSERT_EQ(run(p, "anl.bin", out), "anl.bin.MULwrk");
  const std::string bytes = read_file("anl.bin.MULwrk");
  ASSERT_EQ(bytes.size(), 1056u);  // 22 records of 48 bytes
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\x3f", 4));

  // Record r holds the field at level or slot k; q is derived.
  const std::vector<float>* q = nullptr;
  const struct {
    int record;
    const std::vector<float>* field;
    int k;
  } records[] = {{1, &c.uw, 1},       {2, &c.uw, 2},       {3, &c.vw, 1},       {4, &c.vw, 2},
                 {5, &c.ht, 1},       {6, &c.ht, 2},       {7, q, 1},           {8, q, 2},
                 {9, &c.tp, 1},       {10, &c.tp, 2},      {11, &c.lsm, 1},     {12, &c.mslp, 1},
                 {13, &c.psfc, 1},    {14, &c.topo, 1},    {15, &c.soilt12, 1}, {16, &c.soilm12, 1},
                 {17, &c.soilt12, 1}, {18, &c.soilm12, 1}, {19, &c.soilt34, 1}, {20, &c.soilm34, 1},
                 {21, &c.soilt34, 1}, {22, &c.soilm34, 1}};
  for (const auto& r : records)
    for (std::size_t n = 0; n < 12; ++n) {
      const float want = r.field == nullptr ? humidity(c, r.k, n) : (*r.field)[(r.k - 1) * 12 + n];
      ASSERT_EQ(le_float(bytes, (r.record - 1) * 48 + 4 * n), want)
          << "record " << r.record << " point " << n;
    }
}

// Every record goes through in pieces of rows, the last one shorter: on a
// grid of several pieces every point of every record arrives, and every
// point of the humidity takes the temperature and relative humidity of its
// own level and point.
TEST(WorkFile, GridOfSeveralPieces) {
  ScopedTempDir dir;
  constexpr int32_t nx = 300, ny = 250, nz = 3;
  SampleCase c = make_sample_case(nx, ny, nz);
  const std::size_t nxy = static_cast<std::size_t>(nx) * ny;
  for (std::size_t p = 0; p < nxy * nz; ++p) {
    c.tp[p] = 230.0f + static_cast<float>(p % 7919) * 0.01f;
    c.rh[p] = static_cast<float>(p % 101) / 100.0f;
  }
  for (std::vector<float>* soil : {&c.soilt12, &c.soilt34, &c.soilm12, &c.soilm34})
    for (float& v : *soil)
      if (v == 0.0f) v = 0.25f;
  Prepared p(c, "big");
  ASSERT_NE(ny % p.wa.piece_rows(), 0u);
  std::ostringstream out;
  run(p, "big", out);
  const std::string bytes = read_file("big.MULwrk");
  ASSERT_EQ(bytes.size(), (5u * nz + 12) * 4 * nxy);
  const auto record = [&](std::size_t r) { return bytes.substr((r - 1) * 4 * nxy, 4 * nxy); };
  const auto field = [&](const std::vector<float>& f, std::size_t k) {
    return std::string(reinterpret_cast<const char*>(f.data() + (k - 1) * nxy), 4 * nxy);
  };
  for (std::size_t k = 1; k <= nz; ++k) {
    EXPECT_TRUE(record(k) == field(c.uw, k)) << "uw " << k;
    EXPECT_TRUE(record(2 * nz + k) == field(c.ht, k)) << "ht " << k;
    EXPECT_TRUE(record(4 * nz + k) == field(c.tp, k)) << "tp " << k;
    for (std::size_t n = 0; n < nxy; ++n)
      ASSERT_EQ(std::bit_cast<uint32_t>(le_float(bytes, 4 * ((3 * nz + k - 1) * nxy + n))),
                std::bit_cast<uint32_t>(humidity(c, k, n)))
          << "level " << k << " point " << n;
  }
  EXPECT_TRUE(record(5 * nz + kSoilm4) == field(c.soilm34, 1));
}

TEST(WorkFile, ValuesAreWrittenBitForBit) {
  ScopedTempDir dir;
  SampleCase c = marked_case();
  const uint32_t nan_bits = 0x7fc01234u;
  std::memcpy(&c.vw[12 + 5], &nan_bits, 4);
  c.tp[7] = -99999.0f;
  c.topo[11] = -0.0f;  // kept: only soil cells are empty when zero
  Prepared p(c);
  std::ostringstream out;
  run(p, "anl.bin", out);
  const std::string bytes = read_file("anl.bin.MULwrk");
  ASSERT_EQ(bytes.size(), 1056u);
  EXPECT_EQ(bytes.substr(3 * 48 + 20, 4), std::string("\x34\x12\xc0\x7f", 4));
  EXPECT_EQ(le_float(bytes, 8 * 48 + 28), -99999.0f);
  EXPECT_EQ(bytes.substr(13 * 48 + 44, 4), std::string("\x00\x00\x00\x80", 4));
}

// What the checks decided reaches the file: the patched level's humidity
// is derived from the level the patch names, the mask is reduced, the soil
// capped, replaced and filled; the report's samples are the values
// written.
TEST(WorkFile, WritesWhatTheChecksDecided) {
  ScopedTempDir dir;
  SampleCase c = marked_case();
  c.rh[12] = kUpstreamFlag;  // (1, 1) of level 2: takes level 1
  c.lsm[5] = 0.05f;
  c.lsm[6] = kUpstreamFlag;
  c.soilm12[1] = 0.75f;                                    // capped to 0.3
  c.soilt34[0] = -99999.0f;                                // slots 9 and 11 take slot 7
  for (std::size_t n : {4u, 5u, 6u}) c.soilt12[n] = 0.0f;  // row 2 starts empty
  Prepared p(c);
  std::ostringstream out;
  run(p, "anl.bin", out);
  const std::string bytes = read_file("anl.bin.MULwrk");
  const auto record = [&](int r, std::size_t n) { return le_float(bytes, (r - 1) * 48 + 4 * n); };
  for (std::size_t n = 0; n < 12; ++n) {
    const float rh1 = c.rh[n] * 100.0f;
    float q;
    derive_specific_humidity(&c.tp[12 + n], &rh1, c.levels[1], &q, 1);
    ASSERT_EQ(record(8, n), q) << n;
  }
  EXPECT_EQ(record(11, 5), 0.0f);
  EXPECT_EQ(record(11, 6), 1.0f);
  EXPECT_EQ(record(16, 1), 0.3f);
  EXPECT_EQ(record(18, 1), 0.3f);
  for (int slot : {15, 17, 19, 21}) {
    SCOPED_TRACE(slot);
    for (std::size_t n : {4u, 5u, 6u}) EXPECT_EQ(record(slot, n), c.soilt12[7]) << n;
    EXPECT_EQ(record(slot, 0), c.soilt12[0]);
  }
  // The report's points of a 4 x 3 grid: (2, 1) and (3, 2).
  for (int s = 1; s <= 12; ++s) {
    EXPECT_EQ(p.wa.samples()[s - 1], record(10 + s, 1)) << s;
    EXPECT_EQ(p.wa.samples()[12 + s - 1], record(10 + s, 6)) << s;
  }
}

TEST(WorkFile, ConsoleLinesAndNameFromTheStem) {
  ScopedTempDir dir;
  std::filesystem::create_directory("data");
  Prepared p(marked_case(), "data/anl.bin");
  std::ostringstream out;
  EXPECT_EQ(run(p, "data/anl.bin", out), "data/anl.bin.MULwrk");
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
  std::ostringstream out;
  {
    Prepared p(marked_case(), "fresh");
    run(p, "fresh", out);
  }
  const std::string fresh = read_file("fresh.MULwrk");
  const std::string other(5000, '\xff');
  testing::write_file("larger.MULwrk", other);
  testing::write_file("target", other);
  ASSERT_EQ(symlink("target", "linked.MULwrk"), 0);
  ASSERT_EQ(link("target", "hard.MULwrk"), 0);
  const mode_t saved = umask(027);
  for (const char* stem : {"larger", "linked", "hard"}) {
    SCOPED_TRACE(stem);
    Prepared p(marked_case(), stem);
    run(p, stem, out);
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
  std::set<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(".")) before.insert(e.path().filename());
  {
    Prepared p(marked_case(), "dropped");
    before.insert({"dropped", kControlFileName, kDateFileName, kStandardInputFileName});
    WorkFile wf = open_work_file("dropped", kNx, kNy, out);
    write_work_records(wf, p.cfg, p.in, p.wa, out);
  }
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(".")) left.insert(e.path().filename());
  EXPECT_EQ(left, before);
}

// An input that changes between its two readings ends the writing with the
// input named, and the temporary goes.
TEST(WorkFile, InputChangedBeforeTheSecondReadingIsNamed) {
  ScopedTempDir dir;
  Prepared p(marked_case());
  std::ostringstream out;
  WorkFile wf = open_work_file("anl.bin", kNx, kNy, out);
  ASSERT_EQ(::truncate("anl.bin", 1000), 0);
  EXPECT_THROW_MSG(write_work_records(wf, p.cfg, p.in, p.wa, out), IoError,
                   "anl.bin: changed while it was read (its size or times differ from when it was opened); "
                   "convert it again once it is complete");
  wf = WorkFile();
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_FALSE(e.path().filename().string().starts_with(".MULwrk.")) << e.path();
}

}  // namespace
}  // namespace i2m
