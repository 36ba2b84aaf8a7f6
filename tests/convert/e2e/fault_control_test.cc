// Control files that cannot set a run up: values past 32 bits, grids whose
// fields are too long for a record, memory that cannot be had, bytes that
// are no text. Each ends with
// its documented status and one line, before any output file is touched.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
using testing::expected_work_file;
using testing::golden;
using testing::plant_earlier_outputs;
using testing::read_file;
using testing::report;
using testing::run_binary;
using testing::RunResult;
using testing::ScopedTempDir;
using testing::Snapshot;
using testing::write_file;

const char* kMemory = "Allocation would exceed memory limit";

// A good 4 x 3 x 2 case in the working directory with `control` as its
// control file and an earlier run's outputs beside the input; runs it and
// checks that the inputs and those outputs are as they were.
RunResult run_with_control(const std::string& control, const std::vector<std::string>& wrap = {}) {
  write_case(clean_case(4, 3, 2), ".", "anl.bin");
  write_file(kControlFileName, control);
  plant_earlier_outputs("anl.bin");
  Snapshot inputs;
  RunResult r = wrap.empty() ? run_binary(converter_path(), "anl.bin\n\n")
                             : run_binary(wrap[0], "anl.bin\n\n", {wrap.begin() + 1, wrap.end()});
  inputs.expect_unchanged();
  expect_earlier_outputs("anl.bin");
  return r;
}

// The control file of the case with its ten integers replaced.
std::string control_with(const std::vector<std::string>& ints) {
  std::string s = "Tiny case\n" + ints[0] + " " + ints[1] + " " + ints[2] + "\n";
  for (std::size_t n = 3; n < ints.size(); ++n) s += ints[n] + "\n";
  return s + "1000\n975\n";
}

const std::vector<std::string> kInts = {"4",      "3",     "2",     "0",   "35000",
                                        "-10000", "36000", "-8500", "500", "500"};
const char* kNames[] = {"nx", "ny", "nz", "gridtype", "lat1", "lon1", "lat2", "lon2", "dlon", "dlat"};

TEST(FaultControl, EachIntegerPastThirtyTwoBits) {
  for (std::size_t n = 0; n < kInts.size(); ++n) {
    for (const char* v : {"2147483648", "-2147483649", "99999999999999999999"}) {
      SCOPED_TRACE(std::string(kNames[n]) + " = " + v);
      ScopedTempDir dir;
      std::vector<std::string> ints = kInts;
      ints[n] = v;
      auto r = run_with_control(control_with(ints));
      const std::size_t line = n < 3 ? 2 : n;
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, report("./InputModelInf.txt: line " + std::to_string(line) + ": \"" + v +
                              "\" does not fit in a 32-bit integer (" + kNames[n] + ")"));
    }
  }
}

// The limits themselves are values like any other: they reach kgds unchanged.
TEST(FaultControl, GridIntegersAtTheThirtyTwoBitLimits) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 2);
  c.gridtype = INT32_MAX;
  c.lat1 = INT32_MIN;
  write_case(c, ".", "anl.bin");
  auto r = run_binary(converter_path(), "anl.bin\n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
  const std::string gds = read_file("anl.bin.MULwrk.gdsinfo");
  EXPECT_NE(gds.find("\n  2147483647 kgds(1)\n"), std::string::npos) << gds;
  EXPECT_NE(gds.find("\n -2147483648 kgds(4)\n"), std::string::npos) << gds;
}

// A grid whose fields do not fit the 32-bit length of a record cannot be
// converted, however little memory the run needs: the input reader refuses
// it before its first record. (Grids too large for their values to be
// counted end earlier, before the echo: Entry.ConfigurationFaults.)
TEST(FaultControl, GridsWhoseFieldsDoNotFitARecord) {
  const struct {
    const char* dims;
    std::string out;
    std::string err;
  } cases[] = {
      {"536870912 536870912 1",
       " using hardwired stuff!    536870912   536870912           1\n   1000.00000    \n Tiny\n OPEN FILE "
       "anl.bin\n",
       "anl.bin: record 1: a field of 4 x nx x ny = 4 x 536870912 x 536870912 = 1152921504606846976 bytes "
       "does "
       "not fit a 32-bit signed record length"},
      // 2^31 bytes: one more than a record length can hold.
      {"32768 16384 0",
       " using hardwired stuff!        32768       16384           0\n\n Tiny\n OPEN FILE anl.bin\n",
       "anl.bin: record 1: a field of 4 x nx x ny = 4 x 32768 x 16384 = 2147483648 bytes does not fit a "
       "32-bit "
       "signed record length"},
      {"-2147483648 -2147483648 -2147483648",
       " using hardwired stuff!  -2147483648 -2147483648 -2147483648\n\n Tiny\n",
       "./InputModelInf.txt: grid of -2147483648 x -2147483648 points: nx and ny must be at least 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dims);
    ScopedTempDir dir;
    auto r = run_with_control(std::string("Tiny case\n") + c.dims + "\n0\n0\n0\n0\n0\n0\n0\n1000\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, report(c.err));
  }
}

// An address-space limit of 100 MB refuses the 1 GB that ten million
// levels take (their values at (1, 1) and where their records lie) but not
// the few megabytes of an ordinary case. The address sanitizer reserves
// terabytes at start-up, so no such limit can be set on its builds.
TEST(FaultControl, MemoryThatCannotBeHadUnderAnAddressSpaceLimit) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address sanitizer builds cannot run under ulimit -v";
#endif
  const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -v 100000 && exec \"$0\"",
                                            converter_path()};
  {
    ScopedTempDir dir;
    auto r = run_with_control("Tiny case\n1000 1000 10000000\n0\n0\n0\n0\n0\n0\n0\n", limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, report("work arrays of 1040780224 bytes: " + std::string(kMemory)));
  }
  ScopedTempDir dir;
  const SampleCase c = clean_case(400, 300, 10);
  write_case(c, ".", "anl.bin");
  auto r = run_binary(limited[0], "anl.bin\n\n", {limited.begin() + 1, limited.end()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("anl.bin.MULwrk") == expected_work_file(c));
}

TEST(FaultControl, BytesThatAreNoText) {
  const struct {
    const char* what;
    std::string control;
    std::string err;
  } cases[] = {
      {"a NUL inside a value", std::string("Tiny case\n4 3\0 2\n", 17),
       "line 2: \"3\\x00\" is not an integer (ny)"},
      {"control bytes and high bytes", "Tiny case\n\x01\x1b[2J\xff 3 2\n",
       "line 2: \"\\x01\\x1b[2J\xff\" is not an integer (nx)"},
      {"a line of two million digits", "Tiny case\n" + std::string(2 << 20, '7'),
       "line 2: line longer than 1048576 characters"},
      {"binary bytes without a line feed",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                   20),
       "file ends after line 1, before nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    auto r = run_with_control(c.control);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, report("./InputModelInf.txt: " + c.err));
  }
}

// Files written with CR LF line ends read as the same files with LF alone,
// the label included.
TEST(FaultControl, CrLfLineEndsReadAsLf) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 2);
  c.label = "Sample";  // no blank: a carriage return would reach the echo
  write_case(c, ".", "anl.bin");
  for (const char* f : {kControlFileName, kDateFileName}) {
    std::string crlf;
    for (char ch : read_file(f)) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    write_file(f, crlf);
  }
  auto r = run_binary(converter_path(), "anl.bin\n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
  EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("clean_4x3x2.gdsinfo"));
}

}  // namespace
}  // namespace i2m
