#include "convert/input/read_input_fields.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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

struct Loaded {
  RunConfig cfg;
  WorkArrays wa;
  std::string out;
  std::string err;  // warnings
};

// New arrays read as zero; a value the stage fails to set must show.
void poison(WorkArrays& wa) {
  const std::size_t n3 = wa.nxy() * wa.nlev();
  for (float* f : {wa.ht(), wa.tp(), wa.uw(), wa.vw(), wa.rh()}) std::fill_n(f, n3, -7.0f);
  std::fill_n(wa.q11(), wa.nlev(), -7.0f);
  std::fill_n(wa.slp(), wa.nxy() * kSlots, -7.0f);
  std::fill_n(wa.dummy(), wa.nxy(), -7.0f);
}

// Reads `bytes` as ./anl.bin of an nx × ny × nz grid; as a FIFO fed by a child
// process when `fifo` is set.
Loaded load(int32_t nx, int32_t ny, int32_t nz, const std::string& bytes, bool fifo = false) {
  ScopedTempDir dir;
  Loaded r{config(nx, ny, nz), make_work_arrays(nx, ny, nz), {}, {}};
  poison(r.wa);
  std::ostringstream out, err;
  if (!fifo) {
    write_file("anl.bin", bytes);
    read_input_fields("anl.bin", r.cfg, r.wa, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  if (mkfifo("anl.bin", 0600) != 0) throw std::runtime_error("mkfifo failed");
  pid_t child = fork();
  if (child == 0) {
    int fd = open("anl.bin", O_WRONLY);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    _exit(0);
  }
  struct Reap {
    pid_t pid;
    ~Reap() { waitpid(pid, nullptr, 0); }
  } reap{child};
  read_input_fields("anl.bin", r.cfg, r.wa, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string error_of(int32_t nx, int32_t ny, int32_t nz, const std::string& bytes, bool fifo = false) {
  try {
    load(nx, ny, nz, bytes, fifo);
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

// The slab holds record r of a numbered file, rows turned: (i, j) took value
// number (ny − j)·nx + i − 1.
void expect_record(const float* slab, int32_t nx, int32_t ny, int r, float scale, const std::string& what) {
  for (int32_t j = 1; j <= ny; ++j)
    for (int32_t i = 1; i <= nx; ++i) {
      const float v = static_cast<float>(r * 1000 + (ny - j) * nx + i - 1) * scale;
      ASSERT_EQ(slab[(j - 1) * nx + i - 1], v) << what << " at (" << i << ", " << j << ")";
    }
}

struct Place {
  const char* what;
  Array field;
  std::size_t level;  // or slot
  int record;
};

// Of the specific humidity only the value at (1, 1) of each level is held;
// its records start at first_q.
void expect_record_table(int32_t nz, int records, std::initializer_list<Place> places, int first_q = 0) {
  const int32_t nx = 4, ny = 3;
  Loaded r = load(nx, ny, nz, frame_records(numbered_payloads(records, nx * ny)));
  for (const Place& p : places) {
    const float scale = p.field == Array::rh ? 100.0f : 1.0f;
    expect_record(r.wa.level(r.wa[p.field], p.level), nx, ny, p.record, scale, p.what);
  }
  EXPECT_EQ(r.err, "");  // a file that matches its control file raises no warning
  for (int32_t k = 1; k <= std::max(nz - 5, 0); ++k)
    EXPECT_EQ(r.wa.q11()[k - 1], static_cast<float>((first_q + k - 1) * 1000 + (ny - 1) * nx))
        << "q level " << k;
  // The file carries no specific humidity for the top five levels.
  for (int32_t k = std::max(nz - 5, 0) + 1; k <= nz; ++k)
    EXPECT_EQ(r.wa.q11()[k - 1], 0.0f) << "q level " << k;
  // One record fewer does not do.
  EXPECT_EQ(error_of(nx, ny, nz, frame_records(numbered_payloads(records - 1, nx * ny))),
            "anl.bin: record " + std::to_string(records) + ": file ends before this record, after " +
                std::to_string(records - 1) + " of " + std::to_string(records) + " records");
}

TEST(ReadInputFields, RecordTable) {
  using W = Array;
  expect_record_table(
      7, 50,
      {{"topo", W::slp, kTopo, 1},      {"lsm", W::slp, kLsm, 2},        {"psfc", W::slp, kPsfc, 3},
       {"uw 1", W::uw, 1, 4},           {"uw 7", W::uw, 7, 10},          {"vw 1", W::vw, 1, 11},
       {"vw 7", W::vw, 7, 17},          {"ht 1", W::ht, 1, 18},          {"ht 7", W::ht, 7, 24},
       {"mslp", W::slp, kMslp, 25},     {"tp 1", W::tp, 1, 26},          {"tp 7", W::tp, 7, 32},
       {"rh 1", W::rh, 1, 33},          {"rh 7", W::rh, 7, 39},          {"dummy", W::dummy, 1, 46},
       {"soilt1", W::slp, kSoilt1, 47}, {"soilt2", W::slp, kSoilt2, 47}, {"soilt4", W::slp, kSoilt4, 48},
       {"soilt3", W::slp, kSoilt3, 48}, {"soilm1", W::slp, kSoilm1, 49}, {"soilm2", W::slp, kSoilm2, 49},
       {"soilm4", W::slp, kSoilm4, 50}, {"soilm3", W::slp, kSoilm3, 50}},
      40);
  // Exactly five levels: no specific humidity, 6·nz + 8 records still.
  expect_record_table(
      5, 38, {{"rh 5", W::rh, 5, 29}, {"dummy", W::dummy, 1, 38 - 4}, {"soilm4", W::slp, kSoilm4, 38}});
  // Below five levels the file has 5·nz + 13 records.
  expect_record_table(4, 33,
                      {{"uw 4", W::uw, 4, 7},
                       {"vw 1", W::vw, 1, 8},
                       {"ht 4", W::ht, 4, 15},
                       {"mslp", W::slp, kMslp, 16},
                       {"tp 1", W::tp, 1, 17},
                       {"rh 4", W::rh, 4, 24},
                       {"dummy", W::dummy, 1, 29},
                       {"soilt1", W::slp, kSoilt1, 30},
                       {"soilt4", W::slp, kSoilt4, 31},
                       {"soilm1", W::slp, kSoilm1, 32},
                       {"soilm4", W::slp, kSoilm4, 33},
                       {"soilm3", W::slp, kSoilm3, 33}});
  for (int32_t nz : {0, -3})
    expect_record_table(nz, 13,
                        {{"mslp", W::slp, kMslp, 4},
                         {"dummy", W::dummy, 1, 9},
                         {"soilt1", W::slp, kSoilt1, 10},
                         {"soilm4", W::slp, kSoilm4, 13}});
}

TEST(ReadInputFields, RowTurnForOddAndEvenRowCounts) {
  for (int32_t ny : {1, 2, 3, 4}) {
    Loaded r = load(3, ny, 0, frame_records(numbered_payloads(13, 3 * ny)));
    const float* topo = r.wa.level(r.wa.slp(), kTopo);
    // The first row of the file is the northern one.
    EXPECT_EQ(topo[(ny - 1) * 3], 1000.0f) << ny;
    EXPECT_EQ(topo[(ny - 1) * 3 + 2], 1002.0f) << ny;
    EXPECT_EQ(topo[0], static_cast<float>(1000 + (ny - 1) * 3)) << ny;
    expect_record(r.wa.level(r.wa.slp(), kSoilm4), 3, ny, 13, 1.0f, "soilm4");
  }
}

// A whole sample case comes back bit for bit, humidity in percent.
TEST(ReadInputFields, SampleCaseRoundTrip) {
  const SampleCase c = make_sample_case(5, 4, 8);
  Loaded r = load(c.nx, c.ny, c.nz, encode_input_file(c));
  EXPECT_EQ(r.out, " OPEN FILE anl.bin\n");
  const std::size_t nxy = r.wa.nxy(), n3 = nxy * 8;
  const auto same = [](const float* got, const std::vector<float>& want, std::size_t from, std::size_t n) {
    return std::memcmp(got, want.data() + from, n * 4) == 0;
  };
  EXPECT_TRUE(same(r.wa.uw(), c.uw, 0, n3));
  EXPECT_TRUE(same(r.wa.vw(), c.vw, 0, n3));
  EXPECT_TRUE(same(r.wa.ht(), c.ht, 0, n3));
  EXPECT_TRUE(same(r.wa.tp(), c.tp, 0, n3));
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(r.wa.q11()[k - 1], c.q[(k - 1) * nxy]) << k;
  for (std::size_t n = 0; n < n3; ++n) ASSERT_EQ(r.wa.rh()[n], c.rh[n] * 100.0f) << n;
  EXPECT_TRUE(same(r.wa.dummy(), c.unused, 4 * nxy, nxy));
  const std::pair<Slot, const std::vector<float>*> slots[] = {
      {kLsm, &c.lsm},        {kMslp, &c.mslp},      {kPsfc, &c.psfc},      {kTopo, &c.topo},
      {kSoilt1, &c.soilt12}, {kSoilm1, &c.soilm12}, {kSoilt2, &c.soilt12}, {kSoilm2, &c.soilm12},
      {kSoilt3, &c.soilt34}, {kSoilm3, &c.soilm34}, {kSoilt4, &c.soilt34}, {kSoilm4, &c.soilm34}};
  for (auto [slot, want] : slots) EXPECT_TRUE(same(r.wa.level(r.wa.slp(), slot), *want, 0, nxy)) << slot;
}

// The reader leaves the arrays as the level checks would leave them, flags
// replaced, except the land-sea mask's, which the mask reduction turns into 1.
TEST(ReadInputFields, HumidityInPercentFlagsReplaced) {
  SampleCase c = make_sample_case(3, 2, 6);
  const float above = std::nextafter(kUpstreamFlag, INFINITY);
  const float below = std::nextafter(kUpstreamFlag, 0.0f);
  c.rh[0] = 0.85f;
  c.rh[1] = kUpstreamFlag;
  c.rh[2] = above;
  c.rh[3] = std::nanf("");
  c.rh[4] = -999.99f;
  c.rh[5 * 6 + 4] = kUpstreamFlag;  // level 6
  c.tp[1] = kUpstreamFlag;
  c.tp[2] = below;
  c.lsm[1] = kUpstreamFlag;
  c.psfc[1] = kUpstreamFlag;
  c.soilm12[1] = kUpstreamFlag;
  Loaded r = load(c.nx, c.ny, c.nz, encode_input_file(c));
  EXPECT_EQ(r.wa.rh()[0], 85.0f);
  EXPECT_EQ(r.wa.rh()[1], kMissing);
  EXPECT_EQ(r.wa.rh()[2], above * 100.0f);
  EXPECT_TRUE(std::isnan(r.wa.rh()[3]));
  EXPECT_EQ(r.wa.rh()[4], -999.99f * 100.0f);
  EXPECT_EQ(r.wa.rh()[5 * 6 + 4], kMissing);
  EXPECT_EQ(r.wa.tp()[1], kMissing);
  EXPECT_EQ(r.wa.tp()[2], below);
  EXPECT_EQ(r.wa.level(r.wa.slp(), kPsfc)[1], 0.0f);
  EXPECT_EQ(r.wa.level(r.wa.slp(), kSoilm1)[1], 0.0f);
  EXPECT_EQ(r.wa.level(r.wa.slp(), kSoilm2)[1], 0.0f);
  EXPECT_EQ(r.wa.level(r.wa.slp(), kLsm)[1], kUpstreamFlag);
  for (int k = 1; k <= 6; ++k) r.wa.pr()[k - 1] = 1100.0f - 100.0f * static_cast<float>(k);
  std::ostringstream out;
  check_missing_data(r.cfg, r.wa, out);
  EXPECT_EQ(out.str(), " Check for any missing data\n");
  EXPECT_EQ(r.wa.level(r.wa.slp(), kLsm)[1], 1.0f);
}

// In every field of the file only the exact flag is replaced.
TEST(ReadInputFields, OnlyTheExactFlagIsReplaced) {
  SampleCase c = make_sample_case(4, 3, 6);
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
  for (auto* f : {&c.uw, &c.vw, &c.ht, &c.tp}) spoil(*f);
  const std::pair<Slot, std::vector<float>*> slots[] = {
      {kMslp, &c.mslp},      {kPsfc, &c.psfc},      {kTopo, &c.topo},     {kSoilt1, &c.soilt12},
      {kSoilt4, &c.soilt34}, {kSoilm1, &c.soilm12}, {kSoilm4, &c.soilm34}};
  for (auto [slot, f] : slots) spoil(*f);
  Loaded r = load(c.nx, c.ny, c.nz, encode_input_file(c));
  const std::pair<const float*, std::size_t> fields[] = {
      {r.wa.uw(), 6}, {r.wa.vw(), 6}, {r.wa.ht(), 6}, {r.wa.tp(), 6}};
  for (auto [f, levels] : fields)
    for (std::size_t at = 0; at < levels * nxy; at += nxy) {
      EXPECT_EQ(f[at + 1], kMissing) << at;
      EXPECT_EQ(f[at + 2], above) << at;
      EXPECT_EQ(f[at + 11], below) << at;
    }
  for (auto [slot, f] : slots) {
    const float* v = r.wa.level(r.wa.slp(), slot);
    EXPECT_EQ(std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(0.0f)) << slot;
    EXPECT_EQ(v[2], above) << slot;
    EXPECT_EQ(v[11], below) << slot;
  }
}

// Of the specific humidity the value at (1, 1) of each level is held, its
// flag replaced as in the other fields; the rest passes through scratch.
TEST(ReadInputFields, HumidityAsDeliveredOnlyAtTheFirstPoint) {
  SampleCase c = make_sample_case(4, 3, 8);
  const std::size_t nxy = 12;
  const float above = std::nextafter(kUpstreamFlag, INFINITY);
  c.q[0] = above;
  c.q[nxy] = kUpstreamFlag;
  c.q[2 * nxy + 1] = kUpstreamFlag;
  Loaded r = load(c.nx, c.ny, c.nz, encode_input_file(c));
  const float want[] = {above, kMissing, c.q[2 * nxy], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(r.wa.q11()[k], want[k]) << k + 1;
}

// Extra payload values and records after the last are ignored, whether the
// file can be seeked through or arrives through a FIFO. Each of the two is
// said once on standard error, as the sign of a control file that does not
// match the file; the bytes after the last record can be counted only in a
// regular file.
TEST(ReadInputFields, ExtraValuesAndRecordsAreSkipped) {
  const int32_t nx = 4, ny = 3, nz = 4;
  std::vector<std::string> p = numbered_payloads(33, nx * ny);
  p[6] = numbered_payload(7, nx * ny + 3);
  p[20] = numbered_payload(21, nx * ny + 40000);  // larger than one skip buffer
  std::string file = frame_records(p) + frame_record(numbered_payload(34, 5)) + be32(0xffffffff) + "junk";
  for (bool fifo : {false, true}) {
    Loaded r = load(nx, ny, nz, file, fifo);
    expect_record(r.wa.level(r.wa.uw(), 4), nx, ny, 7, 1.0f, "uw 4");
    expect_record(r.wa.level(r.wa.vw(), 1), nx, ny, 8, 1.0f, "vw 1");
    expect_record(r.wa.level(r.wa.rh(), 1), nx, ny, 21, 100.0f, "rh 1");
    expect_record(r.wa.level(r.wa.rh(), 2), nx, ny, 22, 100.0f, "rh 2");
    expect_record(r.wa.level(r.wa.slp(), kSoilm4), nx, ny, 33, 1.0f, "soilm4");
    std::string warnings =
        "Input2ModelData: warning: anl.bin: record 7: payload of 60 bytes is longer than a field of "
        "4 x nx x ny = 48 bytes; the control file's grid may be smaller than the file's\n";
    if (!fifo)
      warnings +=
          "Input2ModelData: warning: anl.bin: 36 bytes after record 33, the last one read; the control "
          "file may list fewer levels than the file holds\n";
    EXPECT_EQ(r.err, warnings) << fifo;
  }
  // A file that ends inside the extra values is short either way.
  file = frame_records(numbered_payloads(20, nx * ny)) + frame_record(numbered_payload(21, nx * ny + 40000));
  file.resize(file.size() - 100);
  for (bool fifo : {false, true})
    EXPECT_EQ(error_of(nx, ny, nz, file, fifo),
              "anl.bin: record 21: file ends inside the payload, after 159952 of 160048 bytes")
        << fifo;
}

// The payload is read a piece at a time, each row to its place: records of
// several pieces, rows split between pieces, rows longer than a piece and
// pieces of more rows than one read takes, from a file and from a pipe.
TEST(ReadInputFields, RecordsOfSeveralReads) {
  for (auto [nx, ny] : {std::pair{301, 1000}, std::pair{270001, 1}, std::pair{100, 1000}})
    for (bool fifo : {false, true}) {
      Loaded r = load(nx, ny, 0, frame_records(numbered_payloads(13, nx * ny)), fifo);
      expect_record(r.wa.level(r.wa.slp(), kTopo), nx, ny, 1, 1.0f, "topo");
      expect_record(r.wa.level(r.wa.slp(), kSoilm4), nx, ny, 13, 1.0f, "soilm4");
    }
  const std::string file = frame_records(numbered_payloads(1, 301 * 1000)).substr(0, 4 + 1100000);
  for (bool fifo : {false, true})
    EXPECT_EQ(error_of(301, 1000, 0, file, fifo),
              "anl.bin: record 1: file ends inside the payload, after 1100000 of 1204000 bytes")
        << fifo;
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
