// Standard input as operators' scripts may leave it: binary bytes, a NUL, a
// carriage return, lines of any length. A line ends at its line feed, and a
// carriage return just before the line feed belongs to the line end; every
// other byte is part of the name, and a report shows a control byte as \xHH.
#include <gtest/gtest.h>
#include <string>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::expect_earlier_outputs;
using testing::expected_work_file;
using testing::golden;
using testing::last_line;
using testing::plant_earlier_outputs;
using testing::read_file;
using testing::report;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::Snapshot;

const std::string kEmptyName =
    "input field file: empty name (the first line of standard input begins with a blank or holds no blank in "
    "its "
    "first 255 characters)";
const std::string kTooFewLines =
    "standard input: ends before the second line (two lines are needed: the input field file, then any line)";
const std::string kMegabyte(1 << 20, 'p');

TEST(FaultStdin, NamesThatOpenNothing) {
  const struct {
    const char* what;
    std::string in;
    std::string opened;  // the name on the console, "" when none is opened
    std::string err;
  } cases[] = {
      {"a NUL in the path", std::string("anl\0bin\n\n", 9), std::string("anl\0bin", 7),
       "anl\\x00bin: file name holds a NUL character"},
      {"binary bytes", "\x01\xfe\xff\x7f.bin\n\x02\n", "\x01\xfe\xff\x7f.bin",
       "\\x01\xfe\xff\\x7f.bin: cannot open for reading: No such file or directory"},
      {"a carriage return inside the path", "anl\r.bin\n\n", "anl\r.bin",
       "anl\\x0d.bin: cannot open for reading: No such file or directory"},
      {"two carriage returns at the end: one stays", "anl.bin\r\r\n\n", "anl.bin\r",
       "anl.bin\\x0d: cannot open for reading: No such file or directory"},
      {"a line of only a carriage return", "\r\n\n", "", kEmptyName},
      {"a megabyte without a blank", kMegabyte + "\n\n", "", kEmptyName},
      {"a megabyte and no line feed", kMegabyte, "-", kTooFewLines},
      {"no line feed at all in binary bytes", std::string("\0\x01\x02", 3), "-", kTooFewLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    plant_earlier_outputs("anl.bin");
    Snapshot inputs;
    auto r = run_binary(converter_path(), c.in);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report(c.err));
    // Before the second line nothing runs; after it the name is tried.
    EXPECT_EQ(r.out == "" ? "-" : last_line(r.out), c.opened == "-" ? "-" : " OPEN FILE " + c.opened + "\n");
    inputs.expect_unchanged();
    expect_earlier_outputs("anl.bin");
  }
}

TEST(FaultStdin, LinesThatStillConvert) {
  const struct {
    const char* what;
    std::string in;
  } cases[] = {
      {"CR LF line ends", "anl.bin\r\n\r\n"},
      {"a megabyte after the name and on the second line", "anl.bin " + kMegabyte + "\n" + kMegabyte + "\n"},
      {"binary bytes after the name and on the second line",
       std::string("anl.bin \0\xff\r\x1b\n\0\x01\n", 16)},
      {"a third line of anything", std::string("anl.bin\n\n\0\xff", 11)},
  };
  const SampleCase c = clean_case(4, 3, 2);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScopedTempDir dir;
    write_case(c, ".", "anl.bin");
    Snapshot inputs;
    auto r = run_binary(converter_path(), k.in);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
    inputs.expect_unchanged();
    EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
    EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("clean_4x3x2.gdsinfo"));
  }
}

TEST(FaultStdin, StandardInputThatCannotBeRead) {
  ScopedTempDir dir;
  write_case(clean_case(4, 3, 2), ".", "anl.bin");
  plant_earlier_outputs("anl.bin");
  Snapshot inputs;
  auto r = run_binary("/bin/sh", "", {"-c", "exec \"$0\" </", converter_path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, report("standard input: read failed: Is a directory"));
  inputs.expect_unchanged();
  expect_earlier_outputs("anl.bin");
}

}  // namespace
}  // namespace i2m
