// Input field files that are cut short, badly framed or not files at all:
// status 2, one line naming the file and the record, the input unchanged, no
// output created and an earlier run's outputs left alone.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "format/chain_names.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::expect_earlier_outputs;
using testing::expect_no_outputs;
using testing::expected_work_file;
using testing::last_line;
using testing::plant_earlier_outputs;
using testing::report;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::Snapshot;
using testing::write_file;

// The 4 x 3 x 2 case: 23 records of 4 + 48 + 4 bytes.
constexpr std::size_t kRecords = 23, kRecord = 56, kPayload = 48;

std::string with_word(std::string s, std::size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) s[at + b] = static_cast<char>(v >> (24 - 8 * b));
  return s;
}

TEST(FaultInput, CutAnywhereNamesTheRecord) {
  ScopedTempDir dir;
  write_case(clean_case(4, 3, 2), ".", "anl.bin");
  const std::string good = testing::read_file("anl.bin");
  ASSERT_EQ(good.size(), kRecords * kRecord);
  for (std::size_t r = 1; r <= kRecords; ++r) {
    const std::size_t at = (r - 1) * kRecord;
    const std::string rec = "anl.bin: record " + std::to_string(r) + ": ";
    const std::pair<std::size_t, std::string> cuts[] = {
        {at, rec + "file ends before this record, after " + std::to_string(r - 1) + " of 23 records"},
        {at + 2, rec + "file ends inside the leading length word (2 of 4 bytes)"},
        {at + 4 + 20, rec + "file ends inside the payload, after 20 of 48 bytes"},
        {at + 4 + kPayload + 3, rec + "file ends inside the trailing length word (3 of 4 bytes)"},
    };
    for (const auto& [size, err] : cuts) {
      SCOPED_TRACE("cut after byte " + std::to_string(size));
      write_file("anl.bin", good.substr(0, size));
      Snapshot inputs;
      auto r = run_binary(converter_path(), "anl.bin\n\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, report(err));
      EXPECT_EQ(last_line(r.out), " OPEN FILE anl.bin\n");
      inputs.expect_unchanged();
      expect_no_outputs("anl.bin");
    }
  }
}

TEST(FaultInput, BadFramingNamesTheRecord) {
  const std::string good = encode_input_file(clean_case(4, 3, 2));
  std::string little = good;  // every word, lengths and values, byte-reversed
  for (std::size_t at = 0; at < little.size(); at += 4) {
    std::swap(little[at], little[at + 3]);
    std::swap(little[at + 1], little[at + 2]);
  }
  const struct {
    const char* what;
    std::string bytes;
    std::string err;
  } cases[] = {
      {"trailer of the last record differs", with_word(good, good.size() - 4, 47),
       "record 23: trailing length 47 differs from leading length 48"},
      {"negative length", with_word(good, 9 * kRecord, 0xffffffffu),
       "record 10: negative payload length -1, expected at least 48 (4 x nx x ny)"},
      {"most negative length", with_word(good, 0, 0x80000000u),
       "record 1: negative payload length -2147483648, expected at least 48 (4 x nx x ny)"},
      {"huge length", with_word(good, 0, 0x7fffffffu),
       "record 1: file ends inside the payload, after 1284 of 2147483647 bytes"},
      {"huge length at the last record", with_word(good, 22 * kRecord, 0x7fffffffu),
       "record 23: file ends inside the payload, after 52 of 2147483647 bytes"},
      {"short payload", with_word(good, 0, 44),
       "record 1: payload of 44 bytes, expected at least 48 (4 x nx x ny)"},
      {"a file of zeros", std::string(good.size(), '\0'),
       "record 1: payload of 0 bytes, expected at least 48 (4 x nx x ny)"},
      {"a file of ones", std::string(good.size(), '\xff'),
       "record 1: negative payload length -1, expected at least 48 (4 x nx x ny)"},
      {"written little-endian", little,
       "record 1: file ends inside the payload, after 1284 of 805306368 bytes; its length word byte-reversed "
       "is "
       "the expected 48: the file looks little-endian (written without big-endian conversion)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    write_file("anl.bin", c.bytes);
    plant_earlier_outputs("anl.bin");
    Snapshot inputs;
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report("anl.bin: " + c.err));
    EXPECT_EQ(last_line(r.out), " OPEN FILE anl.bin\n");
    inputs.expect_unchanged();
    expect_earlier_outputs("anl.bin");
  }
}

// What is no regular file is refused with one line, before any output: a
// FIFO without a writer, which an open or a read would wait on for ever, and
// a device, which would stream without end. Each run is bounded, so that a
// hang shows as status 124 rather than as a stuck test.
TEST(FaultInput, NoFileToRead) {
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* err;
  } cases[] = {
      {"missing", [] {}, "anl.bin: cannot open for reading: No such file or directory"},
      {"a directory", [] { std::filesystem::create_directory("anl.bin"); },
       "anl.bin: read failed: Is a directory"},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("anl.bin", 0600), 0); }, "anl.bin: not a regular file"},
      {"a device", [] { std::filesystem::create_symlink("/dev/zero", "anl.bin"); },
       "anl.bin: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    std::filesystem::remove("anl.bin");
    c.plant();
    plant_earlier_outputs("anl.bin");
    Snapshot inputs({kControlFileName, kDateFileName});
    auto r = run_binary("/usr/bin/timeout", "anl.bin\n\n", {"20", converter_path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report(c.err));
    EXPECT_EQ(last_line(r.out), " OPEN FILE anl.bin\n");
    inputs.expect_unchanged();
    expect_earlier_outputs("anl.bin");
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_FALSE(e.path().filename().string().starts_with(".MULwrk.")) << e.path();
  }
}

// A record read in pieces arrives whole: grids of several pieces with a
// shorter last one, and rows longer than a piece, convert to the exact
// bytes.
TEST(FaultInput, RecordsOfSeveralPiecesArriveWhole) {
  for (auto [nx, ny, nz] : {std::tuple{1000, 70, 6}, std::tuple{70001, 2, 1}}) {
    SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
    ScopedTempDir dir;
    const SampleCase c = clean_case(nx, ny, nz);
    write_case(c, ".", "anl.bin");
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(testing::read_file("anl.bin.MULwrk") == expected_work_file(c));
  }
}

}  // namespace
}  // namespace i2m
