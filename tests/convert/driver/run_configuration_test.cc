#include "convert/driver/run_configuration.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"
#include "format/chain_names.h"
#include "support/temp_dir.h"
#include "support/throw_message.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

struct Result {
  RunConfig cfg;
  WorkArrays wa;
  std::string out;
};

Result run(const std::string& control, const std::string& date = "2024010112\n") {
  ScopedTempDir dir;
  write_file(kControlFileName, control);
  write_file(kDateFileName, date);
  Result r;
  std::ostringstream out;
  read_run_configuration(r.cfg, r.wa, out);
  r.out = out.str();
  return r;
}

const char* kControl =
    "Sample case\n"
    "4 3 2\n"
    "0\n"
    "10000\n"
    "-20000\n"
    "15000\n"
    "-17000\n"
    "1000\n"
    "2500\n"
    "1000\n"
    "850\n";

TEST(RunConfiguration, ReadsEveryValueAndEchoes) {
  Result r = run(kControl);
  EXPECT_EQ(r.cfg.label, "Sample case         ");
  EXPECT_EQ(r.cfg.nx, 4);
  EXPECT_EQ(r.cfg.ny, 3);
  EXPECT_EQ(r.cfg.nz, 2);
  EXPECT_EQ(r.cfg.lat1, 10000);
  EXPECT_EQ(r.cfg.lon1, -20000);
  EXPECT_EQ(r.cfg.lat2, 15000);
  EXPECT_EQ(r.cfg.lon2, -17000);
  EXPECT_EQ(r.cfg.dlon, 1000);
  EXPECT_EQ(r.cfg.dlat, 2500);
  EXPECT_EQ(r.cfg.adate, "20240101");
  EXPECT_EQ(r.wa.pr()[0], 1000.0f);
  EXPECT_EQ(r.wa.pr()[1], 850.0f);
  EXPECT_EQ(r.out,
            " using hardwired stuff!            4           3           2\n"
            "   1000.00000       850.000000    \n"
            " Sample\n");
}

TEST(RunConfiguration, LayoutVariantsReadTheSame) {
  const std::string remarks =
      "Sample case\n4 3 2  nx ny nz\n0 gridtype\n10000 lat1\n-20000 lon1\n12000\n-17000\n"
      "1000\n1000\n1.0E3 bottom\n8.5d2\n";
  const std::string commas =
      "Sample case\n4,3,2\n0\n10000\n-20000\n12000\n-17000\n1000\n1000\n1000.0\n850.\n";
  for (const std::string& control : {remarks, commas}) {
    Result r = run(control);
    EXPECT_EQ(r.cfg.nz, 2);
    EXPECT_EQ(r.cfg.lon1, -20000);
    EXPECT_EQ(r.wa.pr()[0], 1000.0f);
    EXPECT_EQ(r.wa.pr()[1], 850.0f);
  }
}

TEST(RunConfiguration, DimensionsSplitOverTwoLinesShiftTheRest) {
  Result r = run("L\n4 3\n2\n7\n1\n2\n3\n4\n5\n6\n500\n250\n");
  EXPECT_EQ(r.cfg.nz, 2);
  EXPECT_EQ(r.cfg.gridtype, 7);
  EXPECT_EQ(r.cfg.dlat, 6);
  EXPECT_EQ(r.wa.pr()[0], 500.0f);
  EXPECT_EQ(r.wa.pr()[1], 250.0f);
}

TEST(RunConfiguration, LabelEcho) {
  const std::pair<const char*, const char*> cases[] = {
      {"two words", " two\n"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", " ABCDEFGHIJKLMNOPQRST\n"},
      {" leading blank", " \n"},
      {"", " \n"},
  };
  for (auto [label, echo] : cases) {
    Result r = run(std::string(label) + "\n1 1 0\n0\n0\n0\n0\n0\n0\n0\n");
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), echo) << label;
  }
}

TEST(RunConfiguration, NoLevels) {
  Result r = run("L\n2 2 0\n0\n0\n0\n0\n0\n0\n0\n");
  EXPECT_EQ(r.out, " using hardwired stuff!            2           2           0\n\n L\n");
}

std::string error_of(const std::string& control, const std::string& date = "2024\n") {
  try {
    run(control, date);
  } catch (const FileFault& e) {
    return e.what();
  }
  return "no error";
}

TEST(RunConfiguration, Faults) {
  EXPECT_EQ(error_of(""), "./InputModelInf.txt: file is empty, before the label");
  EXPECT_EQ(error_of("L\n4 3 2\n0\n1\n2\n3\n4\n5\n6\n1000\n"),
            "./InputModelInf.txt: file ends after line 10, before level 2 of 2");
  EXPECT_EQ(error_of("L\n4 3 2\n0\n1\n2\n3\n4\n5\n6\n1000\n1e\n"),
            "./InputModelInf.txt: line 11: \"1e\" is not a number (level 2 of 2)");
  EXPECT_EQ(error_of("L\n4 3 2\n0\n1\n2\n3\n4\n5\n6\n1000\n850\n", ""),
            "./adate.txt: file is empty, before the date");
  EXPECT_EQ(error_of("L\n0 3 0\n0\n1\n2\n3\n4\n5\n6\n"),
            "./InputModelInf.txt: grid of 0 x 3 points: nx and ny must be at least 1");
  EXPECT_EQ(error_of("L\n4 0 0\n0\n1\n2\n3\n4\n5\n6\n"),
            "./InputModelInf.txt: grid of 4 x 0 points: nx and ny must be at least 1");
  EXPECT_EQ(error_of("L\n4 3 -1\n0\n1\n2\n3\n4\n5\n6\n"),
            "./InputModelInf.txt: -1 levels: nz must be at least 0");
  EXPECT_EQ(error_of("L\n0 3 -1\n0\n1\n2\n3\n4\n5\n6\n"),
            "./InputModelInf.txt: grid of 0 x 3 points: nx and ny must be at least 1");
}

// Neither file may hold the run up: a FIFO, which would wait for a writer,
// and a device are refused at once.
TEST(RunConfiguration, FilesThatAreNotRegularAreRefused) {
  const struct {
    const char* file;
    const char* err;
  } cases[] = {
      {"InputModelInf.txt", "./InputModelInf.txt: not a regular file"},
      {"adate.txt", "./adate.txt: not a regular file"},
  };
  for (const auto& c : cases) {
    for (bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " as a device"));
      ScopedTempDir dir;
      write_file(kControlFileName, kControl);
      write_file(kDateFileName, "2024010112\n");
      std::filesystem::remove(c.file);
      if (fifo)
        ASSERT_EQ(mkfifo(c.file, 0600), 0);
      else
        std::filesystem::create_symlink("/dev/zero", c.file);
      RunConfig cfg;
      WorkArrays wa;
      std::ostringstream out;
      EXPECT_THROW_MSG(read_run_configuration(cfg, wa, out), IoError, c.err);
    }
  }
}

TEST(RunConfiguration, MissingFiles) {
  ScopedTempDir dir;
  RunConfig cfg;
  WorkArrays wa;
  std::ostringstream out;
  EXPECT_THROW(read_run_configuration(cfg, wa, out), IoError);
  write_file(kControlFileName, "L\n1 1 0\n0\n0\n0\n0\n0\n0\n0\n");
  EXPECT_THROW_MSG(read_run_configuration(cfg, wa, out), IoError,
                   "./adate.txt: cannot open for reading: No such file or directory");
}

}  // namespace
}  // namespace i2m
