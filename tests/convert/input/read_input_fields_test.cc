#include "convert/input/read_input_fields.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/namefield.h"
#include "convert/checks/check_missing_data.h"
#include "format/constants.h"
#include "format/input_writer.h"
#include "samplecase/sample_case.h"
#include "support/temp_dir.h"
#include "support/throw_message.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

RunConfig config(int32_t nx, int32_t ny, int32_t nz) {
  RunConfig cfg;
  cfg.nx = nx;
  cfg.ny = ny;
  cfg.nz = nz;
  return cfg;
}

// A file after its first reading, and what the second reads of it.
struct Loaded {
  RunConfig cfg;
  WorkArrays wa;
  InputFields in;
  std::string out;
  std::string err;  // warnings

  // All of level k of field f (or of its one record), in work-array layout,
  // read a piece of rows at a time.
  std::vector<float> field(InputField f, int32_t k = 1) const {
    const std::size_t nx = wa.nx();
    std::vector<float> v(nx * wa.ny());
    wa.for_each_piece(1, [&](Piece p) {
      p.k = k;
      in.read(wa, f, p, v.data() + p.row * nx);
    });
    return v;
  }
  // Levels 1 … n of field f, read as the work file's writer reads them,
  // several levels at a time where they fit a piece; level k is level
  // from[k − 1] of the field when `from` is given.
  std::vector<float> levels(InputField f, int32_t n, const int32_t* from = nullptr) const {
    const std::size_t nx = wa.nx(), nxy = nx * wa.ny();
    std::vector<float> v(nxy * static_cast<std::size_t>(n));
    wa.for_each_piece(n, [&](const Piece& p) {
      in.read(wa, f, p, v.data() + static_cast<std::size_t>(p.k - 1) * nxy + p.row * nx, from);
    });
    return v;
  }
};

// Reads `bytes` as ./anl.bin of an nx × ny × nz grid, in a folder that stays
// the working directory until the result goes.
struct Case {
  ScopedTempDir dir;
  Loaded r;
  Case(int32_t nx, int32_t ny, int32_t nz, const std::string& bytes) {
    r.cfg = config(nx, ny, nz);
    r.wa = make_work_arrays(nx, ny, nz);
    write_file("anl.bin", bytes);
    std::ostringstream out, err;
    r.in = read_input_fields("anl.bin", r.cfg, r.wa, out, err);
    r.out = out.str();
    r.err = err.str();
  }
};

std::string error_of(int32_t nx, int32_t ny, int32_t nz, const std::string& bytes) {
  try {
    Case c(nx, ny, nz, bytes);
  } catch (const FileFault& e) {
    return e.what();
  }
  return "no error";
}

std::string be32(uint32_t v) {
  unsigned char b[4];
  store_be32(b, v);
  return {reinterpret_cast<const char*>(b), 4};
}

// A payload in file order whose value number n is r·1000 + n.
std::string numbered_payload(int r, std::size_t count) {
  std::string s;
  for (std::size_t n = 0; n < count; ++n)
    s += be32(std::bit_cast<uint32_t>(static_cast<float>(r * 1000 + n)));
  return s;
}

std::vector<std::string> numbered_payloads(int records, std::size_t count) {
  std::vector<std::string> p;
  for (int r = 1; r <= records; ++r) p.push_back(numbered_payload(r, count));
  return p;
}

// The field holds record r of a numbered file, rows turned: (i, j) took
// value number (ny − j)·nx + i − 1.
void expect_record(const std::vector<float>& field, int32_t nx, int32_t ny, int r, float scale,
                   const std::string& what) {
  for (int32_t j = 1; j <= ny; ++j)
    for (int32_t i = 1; i <= nx; ++i) {
      const float v = static_cast<float>(r * 1000 + (ny - j) * nx + i - 1) * scale;
      ASSERT_EQ(field[(j - 1) * nx + i - 1], v) << what << " at (" << i << ", " << j << ")";
    }
}

// The value at (1, 1) of record r of a numbered file.
float first_point(int r, int32_t nx, int32_t ny, float scale = 1.0f) {
  return static_cast<float>(r * 1000 + (ny - 1) * nx) * scale;
}

struct Place {
  const char* what;
  InputField field;
  int32_t level;
  int record;
};

// Every place the second reading reads from is its own record, and the
// first reading took each record's value at (1, 1) where the checks look
// for it. Of the specific humidity only that value is taken; its records
// start at first_q.
void expect_record_table(int32_t nz, int records, std::initializer_list<Place> places, int first_q = 0) {
  const int32_t nx = 4, ny = 3;
  Case c(nx, ny, nz, frame_records(numbered_payloads(records, nx * ny)));
  const Loaded& r = c.r;
  for (const Place& p : places) {
    const float scale = p.field == InputField::kRh ? 100.0f : 1.0f;
    expect_record(r.field(p.field, p.level), nx, ny, p.record, scale, p.what);
    const float* points = nullptr;
    switch (p.field) {
      case InputField::kHt: points = r.wa.ht11(); break;
      case InputField::kTp: points = r.wa.tp11(); break;
      case InputField::kUw: points = r.wa.uw11(); break;
      case InputField::kVw: points = r.wa.vw11(); break;
      case InputField::kRh: points = r.wa.rh11(); break;
      default: break;
    }
    if (points != nullptr) {
      EXPECT_EQ(points[p.level - 1], first_point(p.record, nx, ny, scale)) << p.what;
    }
  }
  EXPECT_EQ(r.err, "");  // a file that matches its control file raises no warning
  for (int32_t k = 1; k <= std::max(nz - 5, 0); ++k)
    EXPECT_EQ(r.wa.q11()[k - 1], first_point(first_q + k - 1, nx, ny)) << "q level " << k;
  // The file carries no specific humidity for the top five levels.
  for (int32_t k = std::max(nz - 5, 0) + 1; k <= nz; ++k)
    EXPECT_EQ(r.wa.q11()[k - 1], 0.0f) << "q level " << k;
  // One record fewer does not do.
  EXPECT_EQ(error_of(nx, ny, nz, frame_records(numbered_payloads(records - 1, nx * ny))),
            "anl.bin: record " + std::to_string(records) + ": file ends before this record, after " +
                std::to_string(records - 1) + " of " + std::to_string(records) + " records");
}

TEST(ReadInputFields, RecordTable) {
  using F = InputField;
  expect_record_table(7, 50,
                      {{"topo", F::kTopo, 1, 1},
                       {"lsm", F::kLsm, 1, 2},
                       {"psfc", F::kPsfc, 1, 3},
                       {"uw 1", F::kUw, 1, 4},
                       {"uw 7", F::kUw, 7, 10},
                       {"vw 1", F::kVw, 1, 11},
                       {"vw 7", F::kVw, 7, 17},
                       {"ht 1", F::kHt, 1, 18},
                       {"ht 7", F::kHt, 7, 24},
                       {"mslp", F::kMslp, 1, 25},
                       {"tp 1", F::kTp, 1, 26},
                       {"tp 7", F::kTp, 7, 32},
                       {"rh 1", F::kRh, 1, 33},
                       {"rh 7", F::kRh, 7, 39},
                       {"soilt1", F::kSoilt1, 1, 47},
                       {"soilt4", F::kSoilt4, 1, 48},
                       {"soilm1", F::kSoilm1, 1, 49},
                       {"soilm4", F::kSoilm4, 1, 50}},
                      40);
  // Exactly five levels: no specific humidity, 6·nz + 8 records still.
  expect_record_table(
      5, 38, {{"rh 5", F::kRh, 5, 29}, {"soilt1", F::kSoilt1, 1, 38 - 3}, {"soilm4", F::kSoilm4, 1, 38}});
  // Below five levels the file has 5·nz + 13 records.
  expect_record_table(4, 33,
                      {{"uw 4", F::kUw, 4, 7},
                       {"vw 1", F::kVw, 1, 8},
                       {"ht 4", F::kHt, 4, 15},
                       {"mslp", F::kMslp, 1, 16},
                       {"tp 1", F::kTp, 1, 17},
                       {"rh 4", F::kRh, 4, 24},
                       {"soilt1", F::kSoilt1, 1, 30},
                       {"soilt4", F::kSoilt4, 1, 31},
                       {"soilm1", F::kSoilm1, 1, 32},
                       {"soilm4", F::kSoilm4, 1, 33}});
  for (int32_t nz : {0, -3})
    expect_record_table(
        nz, 13, {{"mslp", F::kMslp, 1, 4}, {"soilt1", F::kSoilt1, 1, 10}, {"soilm4", F::kSoilm4, 1, 13}});
}

// The layers the file does not carry take their neighbours', values at
// (1, 1) included.
TEST(ReadInputFields, SoilLayersTwoAndThreeTakeTheirNeighbours) {
  Case c(4, 3, 2, frame_records(numbered_payloads(23, 12)));
  const auto& src = c.r.wa.slot_source();
  const std::pair<Slot, Slot> copies[] = {
      {kSoilt2, kSoilt1}, {kSoilm2, kSoilm1}, {kSoilt3, kSoilt4}, {kSoilm3, kSoilm4}};
  for (auto [to, from] : copies) {
    EXPECT_EQ(src[to - 1].slot, from) << to;
    EXPECT_EQ(c.r.wa.slot11()[to - 1], c.r.wa.slot11()[from - 1]) << to;
  }
  for (int s : {kLsm, kMslp, kPsfc, kTopo, kSoilt1, kSoilm1, kSoilt4, kSoilm4}) EXPECT_EQ(src[s - 1].slot, s);
  for (const SlotSource& s : src) EXPECT_EQ(s.fills, 0);
  EXPECT_EQ(c.r.wa.slot11()[kTopo - 1], first_point(1, 4, 3));
  EXPECT_EQ(c.r.wa.slot11()[kSoilm4 - 1], first_point(23, 4, 3));
}

// Small records go several levels at a time, in one read for each run of
// records that follow one another directly: the humidity patch's levels,
// which repeat one, and a longer payload in between break the runs.
TEST(ReadInputFields, SeveralLevelsInOnePiece) {
  const int32_t nx = 4, ny = 3, nz = 7;
  std::vector<std::string> p = numbered_payloads(50, nx * ny);
  p[28] = numbered_payload(29, nx * ny + 5);  // tp 4
  Case c(nx, ny, nz, frame_records(p));
  ASSERT_GE(c.r.wa.piece_levels(), 7u);
  const auto level = [&](const std::vector<float>& v, int32_t k) {
    return std::vector<float>(v.begin() + (k - 1) * nx * ny, v.begin() + k * nx * ny);
  };
  const std::vector<float> tp = c.r.levels(InputField::kTp, nz);
  for (int32_t k = 1; k <= nz; ++k)
    expect_record(level(tp, k), nx, ny, 25 + k, 1.0f, "tp " + std::to_string(k));
  const int32_t from[] = {2, 2, 3, 4, 5, 6, 6};
  const std::vector<float> rh = c.r.levels(InputField::kRh, nz, from);
  for (int32_t k = 1; k <= nz; ++k)
    expect_record(level(rh, k), nx, ny, 32 + from[k - 1], 100.0f, "rh " + std::to_string(k));
}

TEST(ReadInputFields, RowTurnForOddAndEvenRowCounts) {
  for (int32_t ny : {1, 2, 3, 4}) {
    Case c(3, ny, 0, frame_records(numbered_payloads(13, 3 * ny)));
    const std::vector<float> topo = c.r.field(InputField::kTopo);
    // The first row of the file is the northern one.
    EXPECT_EQ(topo[(ny - 1) * 3], 1000.0f) << ny;
    EXPECT_EQ(topo[(ny - 1) * 3 + 2], 1002.0f) << ny;
    EXPECT_EQ(topo[0], static_cast<float>(1000 + (ny - 1) * 3)) << ny;
    expect_record(c.r.field(InputField::kSoilm4), 3, ny, 13, 1.0f, "soilm4");
  }
}

// A whole sample case comes back bit for bit, humidity in percent.
TEST(ReadInputFields, SampleCaseRoundTrip) {
  const SampleCase sc = make_sample_case(5, 4, 8);
  Case c(sc.nx, sc.ny, sc.nz, encode_input_file(sc));
  const Loaded& r = c.r;
  EXPECT_EQ(r.out, " OPEN FILE anl.bin\n");
  const std::size_t nxy = 20;
  const auto same = [&](InputField f, const std::vector<float>& want, std::size_t levels) {
    for (std::size_t k = 1; k <= levels; ++k) {
      const std::vector<float> got = r.field(f, static_cast<int32_t>(k));
      if (std::memcmp(got.data(), want.data() + (k - 1) * nxy, nxy * 4) != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(same(InputField::kUw, sc.uw, 8));
  EXPECT_TRUE(same(InputField::kVw, sc.vw, 8));
  EXPECT_TRUE(same(InputField::kHt, sc.ht, 8));
  EXPECT_TRUE(same(InputField::kTp, sc.tp, 8));
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(r.wa.q11()[k - 1], sc.q[(k - 1) * nxy]) << k;
  for (int32_t k = 1; k <= 8; ++k) {
    const std::vector<float> rh = r.field(InputField::kRh, k);
    for (std::size_t n = 0; n < nxy; ++n) ASSERT_EQ(rh[n], sc.rh[(k - 1) * nxy + n] * 100.0f) << n;
  }
  const std::pair<InputField, const std::vector<float>*> slots[] = {
      {InputField::kLsm, &sc.lsm},        {InputField::kMslp, &sc.mslp},
      {InputField::kPsfc, &sc.psfc},      {InputField::kTopo, &sc.topo},
      {InputField::kSoilt1, &sc.soilt12}, {InputField::kSoilm1, &sc.soilm12},
      {InputField::kSoilt4, &sc.soilt34}, {InputField::kSoilm4, &sc.soilm34}};
  for (auto [f, want] : slots) EXPECT_TRUE(same(f, *want, 1)) << static_cast<int>(f);
}

// The reader leaves the values as the level checks take them, flags
// replaced, except the land-sea mask's, which the mask reduction turns
// into 1. The first reading takes the values at (1, 1) the same way.
TEST(ReadInputFields, HumidityInPercentFlagsReplaced) {
  SampleCase sc = make_sample_case(3, 2, 6);
  const float above = std::nextafter(kUpstreamFlag, INFINITY);
  const float below = std::nextafter(kUpstreamFlag, 0.0f);
  sc.rh[0] = 0.85f;
  sc.rh[1] = kUpstreamFlag;
  sc.rh[2] = above;
  sc.rh[3] = std::nanf("");
  sc.rh[4] = -999.99f;
  sc.rh[5 * 6 + 4] = kUpstreamFlag;  // level 6, (2, 1)
  sc.tp[1] = kUpstreamFlag;
  sc.tp[2] = below;
  sc.tp[6] = kUpstreamFlag;  // (1, 1) of level 2
  sc.lsm[1] = kUpstreamFlag;
  sc.psfc[1] = kUpstreamFlag;
  sc.soilm12[0] = kUpstreamFlag;
  Case c(sc.nx, sc.ny, sc.nz, encode_input_file(sc));
  const Loaded& r = c.r;
  const std::vector<float> rh = r.field(InputField::kRh, 1);
  EXPECT_EQ(rh[0], 85.0f);
  EXPECT_EQ(rh[1], kMissing);
  EXPECT_EQ(rh[2], above * 100.0f);
  EXPECT_TRUE(std::isnan(rh[3]));
  EXPECT_EQ(rh[4], -999.99f * 100.0f);
  EXPECT_EQ(r.field(InputField::kRh, 6)[4], kMissing);
  EXPECT_EQ(r.wa.rh11()[0], 85.0f);
  const std::vector<float> tp = r.field(InputField::kTp, 1);
  EXPECT_EQ(tp[1], kMissing);
  EXPECT_EQ(tp[2], below);
  EXPECT_EQ(r.wa.tp11()[1], kMissing);
  EXPECT_EQ(r.field(InputField::kPsfc)[1], 0.0f);
  EXPECT_EQ(r.field(InputField::kSoilm1)[0], 0.0f);
  EXPECT_EQ(r.wa.slot11()[kSoilm1 - 1], 0.0f);
  EXPECT_EQ(r.wa.slot11()[kSoilm2 - 1], 0.0f);
  std::vector<float> lsm = r.field(InputField::kLsm);
  EXPECT_EQ(lsm[1], kUpstreamFlag);
  reduce_mask(lsm.data(), lsm.size());
  EXPECT_EQ(lsm[1], 1.0f);
}

// In every field of the file only the exact flag is replaced.
TEST(ReadInputFields, OnlyTheExactFlagIsReplaced) {
  SampleCase sc = make_sample_case(4, 3, 6);
  const std::size_t nxy = 12;
  const float above = std::nextafter(kUpstreamFlag, INFINITY);
  const float below = std::nextafter(kUpstreamFlag, 0.0f);
  const auto spoil = [&](std::vector<float>& f) {
    for (std::size_t at = 0; at < f.size(); at += nxy) {
      f[at + 1] = kUpstreamFlag;
      f[at + 2] = above;
      f[at + 11] = below;
    }
  };
  for (auto* f : {&sc.uw, &sc.vw, &sc.ht, &sc.tp}) spoil(*f);
  const std::pair<InputField, std::vector<float>*> slots[] = {
      {InputField::kMslp, &sc.mslp},      {InputField::kPsfc, &sc.psfc},
      {InputField::kTopo, &sc.topo},      {InputField::kSoilt1, &sc.soilt12},
      {InputField::kSoilt4, &sc.soilt34}, {InputField::kSoilm1, &sc.soilm12},
      {InputField::kSoilm4, &sc.soilm34}};
  for (auto [f, v] : slots) spoil(*v);
  Case c(sc.nx, sc.ny, sc.nz, encode_input_file(sc));
  for (InputField f : {InputField::kUw, InputField::kVw, InputField::kHt, InputField::kTp})
    for (int32_t k = 1; k <= 6; ++k) {
      const std::vector<float> v = c.r.field(f, k);
      EXPECT_EQ(v[1], kMissing) << k;
      EXPECT_EQ(v[2], above) << k;
      EXPECT_EQ(v[11], below) << k;
    }
  for (auto [f, unused] : slots) {
    const std::vector<float> v = c.r.field(f);
    EXPECT_EQ(std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(0.0f)) << static_cast<int>(f);
    EXPECT_EQ(v[2], above) << static_cast<int>(f);
    EXPECT_EQ(v[11], below) << static_cast<int>(f);
  }
}

// Of the specific humidity the value at (1, 1) of each level is held, its
// flag replaced as in the other fields.
TEST(ReadInputFields, HumidityAsDeliveredOnlyAtTheFirstPoint) {
  SampleCase sc = make_sample_case(4, 3, 8);
  const std::size_t nxy = 12;
  const float above = std::nextafter(kUpstreamFlag, INFINITY);
  sc.q[0] = above;
  sc.q[nxy] = kUpstreamFlag;
  sc.q[2 * nxy + 1] = kUpstreamFlag;
  Case c(sc.nx, sc.ny, sc.nz, encode_input_file(sc));
  const float want[] = {above, kMissing, sc.q[2 * nxy], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(c.r.wa.q11()[k], want[k]) << k + 1;
}

// Extra payload values and records after the last are ignored. Each of the
// two is said once on standard error, as the sign of a control file that
// does not match the file.
TEST(ReadInputFields, ExtraValuesAndRecordsAreSkipped) {
  const int32_t nx = 4, ny = 3, nz = 4;
  std::vector<std::string> p = numbered_payloads(33, nx * ny);
  p[6] = numbered_payload(7, nx * ny + 3);
  p[20] = numbered_payload(21, nx * ny + 40000);  // larger than one skip buffer
  std::string file = frame_records(p) + frame_record(numbered_payload(34, 5)) + be32(0xffffffff) + "junk";
  Case c(nx, ny, nz, file);
  expect_record(c.r.field(InputField::kUw, 4), nx, ny, 7, 1.0f, "uw 4");
  expect_record(c.r.field(InputField::kVw, 1), nx, ny, 8, 1.0f, "vw 1");
  expect_record(c.r.field(InputField::kRh, 1), nx, ny, 21, 100.0f, "rh 1");
  expect_record(c.r.field(InputField::kRh, 2), nx, ny, 22, 100.0f, "rh 2");
  expect_record(c.r.field(InputField::kSoilm4), nx, ny, 33, 1.0f, "soilm4");
  EXPECT_EQ(c.r.err,
            "Input2ModelData: warning: anl.bin: record 7: payload of 60 bytes is longer than a field of "
            "4 x nx x ny = 48 bytes; the control file's grid may be smaller than the file's\n"
            "Input2ModelData: warning: anl.bin: 36 bytes after record 33, the last one read; the control "
            "file may list fewer levels than the file holds\n");
  // A file that ends inside the extra values is short.
  file = frame_records(numbered_payloads(20, nx * ny)) + frame_record(numbered_payload(21, nx * ny + 40000));
  file.resize(file.size() - 100);
  EXPECT_EQ(error_of(nx, ny, nz, file),
            "anl.bin: record 21: file ends inside the payload, after 159952 of 160048 bytes");
}

// The second reading takes a piece of rows at a time: records of several
// pieces and a last piece of fewer rows, rows longer than a piece, pieces of
// as many rows as one read takes.
TEST(ReadInputFields, RecordsOfSeveralPieces) {
  for (auto [nx, ny] :
       {std::pair{301, 1000}, std::pair{270001, 1}, std::pair{100, 1000}, std::pair{3, 1100}}) {
    SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
    Case c(nx, ny, 0, frame_records(numbered_payloads(13, nx * ny)));
    ASSERT_TRUE(ny == 1 || ny % c.r.wa.piece_rows() != 0) << "no shorter last piece";
    expect_record(c.r.field(InputField::kTopo), nx, ny, 1, 1.0f, "topo");
    expect_record(c.r.field(InputField::kSoilm4), nx, ny, 13, 1.0f, "soilm4");
  }
  // The first reading names the record cut short, wherever in it the cut is:
  // before its first point, at it, after it.
  const std::string whole = frame_records(numbered_payloads(1, 301 * 1000));
  const struct {
    std::size_t payload;  // bytes of the payload left
  } cuts[] = {{1100000}, {4 * 999 * 301}, {4 * 999 * 301 + 2}, {4 * 999 * 301 + 4}, {1203999}};
  for (const auto& cut : cuts)
    EXPECT_EQ(error_of(301, 1000, 0, whole.substr(0, 4 + cut.payload)),
              "anl.bin: record 1: file ends inside the payload, after " + std::to_string(cut.payload) +
                  " of 1204000 bytes")
        << cut.payload;
}

std::string with_word(std::string s, std::size_t at, uint32_t v) {
  s.replace(at, 4, be32(v));
  return s;
}

TEST(ReadInputFields, MalformedFiles) {
  const int32_t nx = 4, ny = 3, nz = 4;  // 48-byte payloads, 56-byte records, 33 records
  const std::string good = frame_records(numbered_payloads(33, nx * ny));
  const std::size_t r7 = 6 * 56;  // where record 7 starts
  std::vector<std::string> short7 = numbered_payloads(33, nx * ny);
  short7[6].resize(40);
  std::vector<std::string> empty7 = numbered_payloads(33, nx * ny);
  empty7[6].clear();
  const struct {
    const char* what;
    std::string file;
    const char* fault;
  } cases[] = {
      {"empty", "", "record 1: file ends before this record, after 0 of 33 records"},
      {"inside the first length", good.substr(0, 2),
       "record 1: file ends inside the leading length word (2 of 4 bytes)"},
      {"inside a length", good.substr(0, r7 + 3),
       "record 7: file ends inside the leading length word (3 of 4 bytes)"},
      {"inside a payload", good.substr(0, r7 + 4 + 20),
       "record 7: file ends inside the payload, after 20 of 48 bytes"},
      {"inside a trailer", good.substr(0, r7 + 53),
       "record 7: file ends inside the trailing length word (1 of 4 bytes)"},
      {"at a record boundary", good.substr(0, r7 + 56),
       "record 8: file ends before this record, after 7 of 33 records"},
      {"inside the last trailer", good.substr(0, good.size() - 2),
       "record 33: file ends inside the trailing length word (2 of 4 bytes)"},
      {"trailer mismatch", with_word(good, r7 + 52, 44),
       "record 7: trailing length 44 differs from leading length 48"},
      {"negative length", with_word(good, r7, static_cast<uint32_t>(-5)),
       "record 7: negative payload length -5, expected at least 48 (4 x nx x ny)"},
      {"short payload", frame_records(short7),
       "record 7: payload of 40 bytes, expected at least 48 (4 x nx x ny)"},
      {"empty payload", frame_records(empty7),
       "record 7: payload of 0 bytes, expected at least 48 (4 x nx x ny)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of(nx, ny, nz, c.file), std::string("anl.bin: ") + c.fault) << c.what;
}

// Length words written in little-endian order, payloads whatever they hold.
std::string little_endian_file(std::size_t payload, int records) {
  const std::string len{static_cast<char>(payload), static_cast<char>(payload >> 8),
                        static_cast<char>(payload >> 16), static_cast<char>(payload >> 24)};
  std::string s;
  for (int r = 0; r < records; ++r) s += len + std::string(payload, '\x3f') + len;
  return s;
}

TEST(ReadInputFields, LittleEndianFileIsNamedAsSuch) {
  // 48 reversed is 805306368: a payload far past the end of the file.
  EXPECT_EQ(error_of(4, 3, 4, little_endian_file(48, 33)),
            "anl.bin: record 1: file ends inside the payload, after 1844 of 805306368 bytes; its length word "
            "byte-reversed is the expected 48: the file looks little-endian (written without big-endian "
            "conversion)");
  // 128 reversed is negative.
  EXPECT_EQ(
      error_of(8, 4, 4, little_endian_file(128, 33)),
      "anl.bin: record 1: negative payload length -2147483648, expected at least 128 (4 x nx x ny); its "
      "length word byte-reversed is the expected 128: the file looks little-endian (written without "
      "big-endian conversion)");
}

// A record length past 2^31 − 1 is refused before any record is read and
// before any array is touched.
TEST(ReadInputFields, RecordLengthOverflowIsRefused) {
  const struct {
    int32_t nx, ny;
    const char* bytes;
  } grids[] = {{40000, 40000, "6400000000"},
               {32768, 16384, "2147483648"},
               {65536, 16384, "4294967296"},
               {INT32_MAX, INT32_MAX, "18446744056529682436"}};
  for (const auto& g : grids) {
    ScopedTempDir dir;
    write_file("anl.bin", frame_records(numbered_payloads(40, 12)));
    WorkArrays none;
    std::ostringstream out;
    try {
      read_input_fields("anl.bin", config(g.nx, g.ny, 4), none, out, out);
      ADD_FAILURE() << g.nx << " x " << g.ny << " was read";
    } catch (const FileFault& e) {
      EXPECT_EQ(std::string(e.what()), "anl.bin: record 1: a field of 4 x nx x ny = 4 x " +
                                           std::to_string(g.nx) + " x " + std::to_string(g.ny) + " = " +
                                           g.bytes + " bytes does not fit a 32-bit signed record length");
    }
  }
}

// What is not a regular file is refused at once, before any record: a FIFO,
// whose open or read would wait for a writer, and a device.
TEST(ReadInputFields, OnlyARegularFileIsRead) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "device");
    ScopedTempDir dir;
    if (fifo)
      ASSERT_EQ(mkfifo("anl.bin", 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", "anl.bin");
    WorkArrays wa = make_work_arrays(4, 3, 2);
    std::ostringstream out;
    EXPECT_THROW_MSG(read_input_fields("anl.bin", config(4, 3, 2), wa, out, out), IoError,
                     "anl.bin: not a regular file");
    EXPECT_EQ(out.str(), " OPEN FILE anl.bin\n");
  }
}

// The second reading reads only what the first found: a file changed in
// between, in a value at (1, 1), cut short, or merely touched, is named as
// changed while it was read.
TEST(ReadInputFields, FileChangedBetweenTheReadingsIsNamed) {
  const std::string file = frame_records(numbered_payloads(23, 12));
  const std::string changed =
      "anl.bin: changed while it was read (its size or times differ from when it was "
      "opened); convert it again once it is complete";
  const auto rewrite = [](const std::string& bytes) {
    const int fd = ::open("anl.bin", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  {
    Case c(4, 3, 2, file);
    std::string other = file;
    other[4 + 4 * 8 + 3] ^= 1;  // (1, 1) of record 1, the topography
    rewrite(other);
    EXPECT_THROW_MSG(c.r.field(InputField::kTopo), IoError, changed);
    EXPECT_NO_THROW(c.r.field(InputField::kLsm));  // what the reading finds is unchanged there
    EXPECT_THROW_MSG(c.r.in.finish(), IoError, changed);
  }
  {
    Case c(4, 3, 2, file);
    ASSERT_EQ(::truncate("anl.bin", static_cast<off_t>(file.size() - 60)), 0);
    EXPECT_THROW_MSG(c.r.field(InputField::kSoilm4), IoError, changed);
  }
  {
    Case c(4, 3, 2, file);
    c.r.field(InputField::kTopo);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the change time's clock may be coarse
    rewrite(file.substr(0, 1));  // the same byte again: only the times show it
    EXPECT_THROW_MSG(c.r.in.finish(), IoError, changed);
  }
  Case c(4, 3, 2, file);
  c.r.field(InputField::kSoilm4);
  EXPECT_NO_THROW(c.r.in.finish());
}

TEST(ReadInputFields, FileName) {
  ScopedTempDir dir;
  write_file("anl.bin", frame_records(numbered_payloads(13, 2)));
  // The name as the driver takes it from the first line of standard input.
  const auto run = [](const std::string& inpath, std::string& out) {
    WorkArrays wa = make_work_arrays(2, 1, 0);
    std::ostringstream os;
    try {
      read_input_fields(field_name(inpath), config(2, 1, 0), wa, os, os);
      out = os.str();
      return std::string("no error");
    } catch (const FileFault& e) {
      out = os.str();
      return std::string(e.what());
    }
  };
  std::string out;
  EXPECT_EQ(run(fit_field("anl.bin and further words"), out), "no error");
  EXPECT_EQ(out, " OPEN FILE anl.bin\n");

  EXPECT_EQ(run(fit_field("missing.bin"), out),
            "missing.bin: cannot open for reading: No such file or directory");
  EXPECT_EQ(out, " OPEN FILE missing.bin\n");

  const std::string empty_name =
      "input field file: empty name (the first line of standard input begins with a blank or holds no blank "
      "in "
      "its first 255 characters)";
  for (const std::string& inpath : {fit_field(" anl.bin"), fit_field(""), std::string(255, 'a')}) {
    EXPECT_EQ(run(inpath, out), empty_name);
    EXPECT_EQ(out, " OPEN FILE \n");
  }
}

}  // namespace
}  // namespace i2m
