// Whole conversions of clean cases: console, status and output bytes.
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "convert/e2e/case_fixture.h"
#include "format/chain_names.h"
#include "format/input_writer.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

namespace fs = std::filesystem;

using testing::clean_case;
using testing::converter_path;
using testing::expected_work_file;
using testing::file_exists;
using testing::golden;
using testing::read_file;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::write_file;

const char* kStdin = "anl.bin further words\n\n";

TEST(Conversion, RecordLayoutExample) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 2);
  c.uw[0] = 1.0f;  // level 1 at (1, 1): the first four bytes of the work file
  write_case(c, ".", "anl.bin");
  auto r = run_binary(converter_path(), kStdin);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
  const std::string work = read_file("anl.bin.MULwrk");
  ASSERT_EQ(work.size(), 1056u);  // 22 records of 48 bytes
  EXPECT_EQ(work.substr(0, 4), std::string("\x00\x00\x80\x3f", 4));
  EXPECT_EQ(work, expected_work_file(c));
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("clean_4x3x2.gdsinfo"));
  // The inspection tool's tests read this very conversion.
  EXPECT_EQ(work, read_file(std::string(I2M_CONVERTED_DIR) + "/clean_4x3x2/anl.bin.MULwrk"));
}

// Steps of 1000 along a row and 2500 between rows, five columns and three
// rows, written here as text rather than by the control file's writer: each
// value reaches its own element of the grid description (kgds(2) nx,
// kgds(3) ny, kgds(9) the step along a row, kgds(10) between rows), which
// no grid of equal steps and sides can show.
TEST(Conversion, UnequalStepsAndSidesKeepTheirPlaces) {
  ScopedTempDir dir;
  const SampleCase c = clean_case(5, 3, 2);
  write_case(c, ".", "anl.bin");
  write_file(kControlFileName,
             "Unequal steps\n5 3 2\n0\n20000\n-30000\n25000\n-26000\n1000\n2500\n1000\n975\n");
  auto r = run_binary(converter_path(), kStdin);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.out.find(" writing kgds            0           5           3       20000      -30000         128"
                 "       25000      -26000        1000        2500          64           0           0"
                 "           0\n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("steps_5x3x2.gdsinfo"));
  EXPECT_TRUE(read_file("anl.bin.MULwrk") == expected_work_file(c));
}

TEST(Conversion, LevelCountsAroundFive) {
  for (int32_t nz : {1, 4, 5, 6, 12}) {
    ScopedTempDir dir;
    SampleCase c = clean_case(5, 4, nz);
    write_case(c, ".", "anl.bin");
    auto r = run_binary(converter_path(), kStdin);
    EXPECT_EQ(r.status, 0) << nz << r.err;
    EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c)) << nz;
  }
}

TEST(Conversion, ExtraValuesAndRecordsAreIgnored) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 6);
  write_case(c, ".", "anl.bin");
  std::vector<std::string> records = encode_records(c);
  for (std::string& p : records) p += std::string(12, '\x7f');
  records.push_back(std::string(48, '\x01'));
  records.push_back("short");
  write_file("anl.bin", frame_records(records));
  auto r = run_binary(converter_path(), kStdin);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
}

TEST(Conversion, AnExistingLongerWorkFileIsReplaced) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 2);
  write_case(c, ".", "anl.bin");
  write_file("anl.bin.MULwrk", std::string(5000, 'x'));
  write_file("anl.bin.MULwrk.gdsinfo", std::string(5000, 'x'));
  auto r = run_binary(converter_path(), kStdin);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("clean_4x3x2.gdsinfo"));
}

TEST(Conversion, BrokenInputFileLeavesEarlierOutputsAlone) {
  SampleCase c = clean_case(4, 3, 2);
  const std::string good = encode_input_file(c);
  struct Broken {
    std::string bytes;
    const char* err;
  };
  std::string mismatch = good;
  mismatch[56 * 4 + 55] = '\x31';  // low byte of the trailer of record 5
  const Broken cases[] = {
      {good.substr(0, 56 * 9 + 20), "anl.bin: record 10: file ends inside the payload, after 16 of 48 bytes"},
      {mismatch, "anl.bin: record 5: trailing length 49 differs from leading length 48"},
      {"", "anl.bin: record 1: file ends before this record, after 0 of 23 records"},
  };
  for (const Broken& b : cases) {
    ScopedTempDir dir;
    write_case(c, ".", "anl.bin");
    write_file("anl.bin", b.bytes);
    write_file("anl.bin.MULwrk", "earlier");
    write_file("anl.bin.MULwrk.gdsinfo", "earlier");
    auto r = run_binary(converter_path(), kStdin);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("Input2ModelData: ") + b.err + "\n");
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), " OPEN FILE anl.bin\n");
    EXPECT_EQ(read_file("anl.bin"), b.bytes);
    EXPECT_EQ(read_file("anl.bin.MULwrk"), "earlier");
    EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), "earlier");
  }
}

// The last line of the console output.
std::string last_line(const std::string& out) { return out.substr(out.rfind('\n', out.size() - 2) + 1); }

TEST(Conversion, PathLengthEdges) {
  SampleCase c = clean_case(2, 2, 1);
  struct Edge {
    std::size_t stem;
    int status;
    bool complete;  // both files complete; otherwise the directory holds the case alone
  };
  const Edge edges[] = {{239, 0, true}, {240, 2, false}, {247, 2, false}, {248, 2, false}};
  for (const Edge& e : edges) {
    ScopedTempDir dir;
    const std::string stem(e.stem, 'p');
    write_case(c, ".", stem);
    auto r = run_binary(converter_path(), stem + "\n\n");
    EXPECT_EQ(r.status, e.status) << e.stem;
    const std::string work = stem + ".MULwrk";
    const std::string gds = work + ".gdsinfo";
    if (e.complete) {
      EXPECT_EQ(read_file(work), expected_work_file(c));
      EXPECT_TRUE(file_exists(gds));
      EXPECT_NE(r.out.find(" GDS written to " + gds + "\n"), std::string::npos);
    } else {
      // Every failure here is an open under an empty name, before any record;
      // the four files of the case are all there is.
      EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4) << e.stem;
      EXPECT_EQ(last_line(r.out), " MULwrk  data ---> " + (e.stem <= 247 ? work : std::string()) + "\n")
          << e.stem;
      EXPECT_NE(r.err.find("cannot open for writing"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace i2m
