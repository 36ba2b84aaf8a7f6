// grib2input on an operator's bad day: inputs that could block it, and too
// little memory for its decoder.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "grib2input/e2e_support.h"
#include "support/temp_dir.h"

namespace i2m::grib::testing {
namespace {

using i2m::testing::read_file;
using i2m::testing::ScopedTempDir;

const std::string kGfsTable = std::string(I2M_TABLE_DIR) + "/gfs.table";

// Each run is bounded: a hang shows as status 124, not as a stuck test.
RunResult bounded(const std::string& shell_line) {
  return run("/usr/bin/timeout", {"30", "/bin/sh", "-c", shell_line});
}

std::string q(const std::string& s) { return "'" + s + "'"; }

TEST(Robustness, AFifoIsReadWithoutBlocking) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  const std::string bin = q(GRIB2INPUT_BIN) + " -q -t " + q(kGfsTable) + " -o ";
  ASSERT_EQ(::mkfifo("idle.fifo", 0600), 0);
  // No writer: an empty input, refused at once.
  RunResult idle = bounded(bin + "idle idle.fifo");
  EXPECT_EQ(idle.status, 2) << idle.err;
  EXPECT_NE(idle.err.find("idle.fifo: holds no GRIB message"), std::string::npos) << idle.err;
  EXPECT_FALSE(std::filesystem::exists("idle"));
  // A writer: the same case as from the file itself, though read twice.
  ASSERT_EQ(::mkfifo("fed.fifo", 0600), 0);
  RunResult fed = bounded("cat " + q(*gfs) + " > fed.fifo & " + bin + "fed fed.fifo; s=$?; wait; exit $s");
  ASSERT_EQ(fed.status, 0) << fed.err;
  RunResult plain = bounded(bin + "plain " + q(*gfs));
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(read_file("fed/fields_2011101100.bin"), read_file("plain/fields_2011101100.bin"));
  EXPECT_EQ(read_file("fed/InputModelInf.txt"), read_file("plain/InputModelInf.txt"));
}

#if defined(__SANITIZE_ADDRESS__)
TEST(Robustness, OutOfMemoryInTheDecoderIsStatusOne) { GTEST_SKIP() << "a sanitizer reserves too much"; }
#else
TEST(Robustness, OutOfMemoryInTheDecoderIsStatusOne) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  // From too little to start the decoder to enough for the case: every run
  // either writes the case or says it ran out of memory, in one line.
  int short_of_memory = 0;
  for (int kib = 20000; kib <= 200000; kib += 10000) {
    std::filesystem::remove_all("case");
    RunResult r = bounded("ulimit -v " + std::to_string(kib) + " && exec " + q(GRIB2INPUT_BIN) + " -q -t " +
                          q(kGfsTable) + " -o case " + q(*gfs));
    SCOPED_TRACE(std::to_string(kib) + " KiB: " + r.err);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status;
    if (r.status == 1) {
      ++short_of_memory;
      EXPECT_NE(r.err.find("grib2input: " + *gfs), std::string::npos);
      EXPECT_NE(r.err.find(": Allocation would exceed memory limit\n"), std::string::npos);
      EXPECT_EQ(r.err.find("probably corrupt"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists("case/fields_2011101100.bin"));
    }
  }
  EXPECT_GT(short_of_memory, 0);
}
#endif

}  // namespace
}  // namespace i2m::grib::testing
