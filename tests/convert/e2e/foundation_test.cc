// The program entry and the run configuration, seen from outside.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"
#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "format/chain_names.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::converter_path;
using testing::file_exists;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::write_file;

const char* kControl = "Tiny case\n4 3 2\n0\n10000\n-20000\n12000\n-17000\n1000\n1000\n1000\n850\n";
const char* kEcho =
    " using hardwired stuff!            4           3           2\n"
    "   1000.00000       850.000000    \n"
    " Tiny\n";

TEST(Entry, FewerThanTwoInputLinesEndBeforeAnyConsoleLine) {
  for (const char* input : {"", "anl.bin\n", "anl.bin"}) {
    ScopedTempDir dir;
    write_file(kControlFileName, kControl);
    write_file(kDateFileName, "2024010112\n");
    auto r = run_binary(converter_path(), input);
    EXPECT_EQ(r.status, 2) << input;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Input2ModelData: standard input: ends before the second line (two lines are "
              "needed: the input field file, then any line)\n");
  }
}

struct ConfigFault {
  const char* control;  // nullptr: no control file
  const char* date;     // nullptr: no date file
  bool echoed;          // the three echo lines come before the error
  const char* err;
};

TEST(Entry, ConfigurationFaults) {
  const ConfigFault cases[] = {
      {nullptr, "2024\n", false, "./InputModelInf.txt: cannot open for reading: No such file or directory"},
      {"", "2024\n", false, "./InputModelInf.txt: file is empty, before the label"},
      {"L\n12.5 3 2\n", "2024\n", false, "./InputModelInf.txt: line 2: \"12.5\" is not an integer (nx)"},
      {"L\n4 3 2\n0\n1\n2\n3\n4\n5\n6\n1000\n", "2024\n", false,
       "./InputModelInf.txt: file ends after line 10, before level 2 of 2"},
      {kControl, nullptr, true, "./adate.txt: cannot open for reading: No such file or directory"},
      {kControl, "", true, "./adate.txt: file is empty, before the date"},
      {"L\n2147483647 2147483647 2147483647\n0\n0\n0\n0\n0\n0\n0\n", "2024\n", false, kOverflowMessage},
      // nx × ny fits, the surface stack's twelve fields of it do not.
      {"L\n2147483647 2147483647 1\n0\n0\n0\n0\n0\n0\n0\n1000\n", "2024\n", false, kOverflowMessage},
  };
  for (const ConfigFault& c : cases) {
    ScopedTempDir dir;
    if (c.control) write_file(kControlFileName, c.control);
    if (c.date) write_file(kDateFileName, c.date);
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, c.echoed ? kEcho : "") << c.err;
    EXPECT_EQ(r.err, std::string("Input2ModelData: ") + c.err + "\n");
  }
}

TEST(Entry, ControlFileThatIsADirectory) {
  ScopedTempDir dir;
  testing::write_file(kDateFileName, "2024\n");
  std::filesystem::create_directory(kControlFileName);
  auto r = run_binary(converter_path(), "anl.bin\n\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Input2ModelData: ./InputModelInf.txt: read failed: Is a directory\n");
}

// Neither file the run reads from its working directory may hold it up: a
// FIFO without a writer, on which an open would wait for ever, is refused
// with one line. The run is bounded, so that a hang shows as status 124.
TEST(Entry, ControlOrDateFileThatWouldBlock) {
  const struct {
    const char* fifo;
    bool echoed;
  } cases[] = {{kControlFileName, false}, {kDateFileName, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    ScopedTempDir dir;
    write_file(kControlFileName, kControl);
    write_file(kDateFileName, "2024010112\n");
    std::filesystem::remove(c.fifo);
    ASSERT_EQ(mkfifo(c.fifo, 0600), 0);
    auto r = run_binary("/usr/bin/timeout", "anl.bin\n\n", {"20", converter_path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.echoed ? kEcho : "");
    EXPECT_EQ(r.err, std::string("Input2ModelData: ./") + c.fifo + ": not a regular file\n");
  }
}

// The most levels a control file can name take hundreds of gigabytes, which
// an address-space limit of 1 GB refuses before the first console line. The
// address sanitizer reserves terabytes at start-up, so no such limit can be
// set on its builds.
TEST(Entry, MemoryThatCannotBeHad) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address sanitizer builds cannot run under ulimit -v";
#endif
  ScopedTempDir dir;
  write_file(kControlFileName, "L\n4 3 2147483647\n0\n0\n0\n0\n0\n0\n0\n");
  write_file(kDateFileName, "2024\n");
  auto r = run_binary("/bin/sh", "anl.bin\n\n", {"-c", "ulimit -v 1000000 && exec \"$0\"", converter_path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Allocation would exceed memory limit\n"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists("anl.bin.MULwrk"));
}

// Every later stage works at grid point (1, 1): a grid without it, or with
// fewer than no levels, is refused after the echo and the date file, before
// the input file is opened.
TEST(Entry, GridWithoutPointsEndsAfterEchoAndDate) {
  const std::string levels = "   1000.00000       850.000000    \n";
  const struct {
    const char* dims;
    std::string echo;
    const char* fault;
  } cases[] = {
      {"0 3 2", " using hardwired stuff!            0           3           2\n" + levels,
       "grid of 0 x 3 points: nx and ny must be at least 1"},
      {"4 0 2", " using hardwired stuff!            4           0           2\n" + levels,
       "grid of 4 x 0 points: nx and ny must be at least 1"},
      {"36 28 -5", " using hardwired stuff!           36          28          -5\n\n",
       "-5 levels: nz must be at least 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dims);
    ScopedTempDir dir;
    write_case(testing::clean_case(4, 3, 2), ".", "anl.bin");
    write_file(kControlFileName, std::string("Empty grid\n") + c.dims + "\n0\n0\n0\n0\n0\n0\n0\n1000\n850\n");
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.echo + " Empty\n");
    EXPECT_EQ(r.err, std::string("Input2ModelData: ./InputModelInf.txt: ") + c.fault + "\n");
    testing::expect_no_outputs("anl.bin");
  }
}

}  // namespace
}  // namespace i2m
