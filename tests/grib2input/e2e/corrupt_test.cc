// Corrupt and unsuitable GRIB input: the real GFS sample with single bits
// flipped in its first message's header, and paths that are no GRIB file.
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "grib2input/e2e/e2e_support.h"
#include "support/temp_dir.h"

namespace i2m::grib::testing {
namespace {

using i2m::testing::ScopedTempDir;

const std::string kGfsTable = std::string(I2M_TABLE_DIR) + "/gfs.table";

// The first `count` GRIB 2 messages of `bytes`: each gives its total length
// in octets 9 to 16 of its indicator section.
std::string first_messages(const std::string& bytes, int count) {
  std::size_t end = 0;
  for (int m = 0; m < count; ++m) {
    uint64_t len = 0;
    for (std::size_t i = 8; i < 16; ++i) len = len << 8 | static_cast<unsigned char>(bytes.at(end + i));
    end += len;
  }
  return bytes.substr(0, end);
}

// Every line a failed run prints is the program's: one line, or a heading
// and its indented items.
void expect_own_report(const RunResult& r) {
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.rfind("grib2input: ", 0), 0u) << r.err;
  std::size_t start = 0;
  for (std::size_t nl; (nl = r.err.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = r.err.substr(start, nl - start);
    EXPECT_TRUE(line.rfind("grib2input: ", 0) == 0 || line.rfind("  ", 0) == 0) << line;
  }
  EXPECT_EQ(start, r.err.size()) << "unterminated last line";
}

TEST(CorruptGrib, BitFlipsInHeadersEndInAStatusNeverASignal) {
  auto gfs = sample("gfs.t12z.pgrbf120.2p5deg.grib2");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  const std::string head = first_messages(i2m::testing::read_file(*gfs), 3);
  constexpr std::size_t kHeaderBits = 200 * 8;
  // One flip (octet 127, bit 5) sends this ecCodes into an endless loop;
  // the run then ends after the stall limit, too slow for this table.
  constexpr std::size_t kEndlessLoop = 126 * 8 + 5;
  int failed = 0;
  for (std::size_t n = 0; n < 100; ++n) {
    std::size_t bit = n * 7919 % kHeaderBits;
    if (bit == kEndlessLoop) continue;
    std::string bytes = head;
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    i2m::testing::write_file("flipped.grib2", bytes);
    std::filesystem::remove_all("case");
    RunResult r = run(GRIB2INPUT_BIN, {"--table", kGfsTable, "-o", "case", "flipped.grib2"});
    SCOPED_TRACE("bit " + std::to_string(bit) + ": " + r.err);
    ASSERT_TRUE(r.status == 0 || r.status == 2) << r.status;
    if (r.status == 2) {
      ++failed;
      expect_own_report(r);
      EXPECT_FALSE(std::filesystem::exists("case"));
    }
  }
  // Three messages never make a case: every run must have failed cleanly.
  EXPECT_EQ(failed, 99);
}

TEST(CorruptGrib, DevicesAndDirectoriesAreRefusedUnread) {
  ScopedTempDir tmp;
  for (const char* path : {"/dev/zero", "/dev/null", "."}) {
    RunResult r = run(GRIB2INPUT_BIN, {"--table", kGfsTable, "-o", "case", path});
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_NE(r.err.find(std::string(path) + ": is a "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists("case"));
  }
}

}  // namespace
}  // namespace i2m::grib::testing
