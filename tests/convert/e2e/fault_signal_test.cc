// A run ended by a signal while it writes, or overlapping another run of the
// same case: no final name ever shows a partial file, an earlier pair stays
// byte for byte until the new one is complete, and no temporary is left.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::expect_earlier_outputs;
using testing::expect_only_case_files;
using testing::expected_work_file;
using testing::golden;
using testing::plant_earlier_outputs;
using testing::read_file;
using testing::run_binary;
using testing::run_with_fault;
using testing::ScopedTempDir;
using testing::Snapshot;

// The writes of the 4 x 3 x 2 case: the grid description in one write, then
// the work file in 17 pwrites (each 3D field's two levels in one, each
// surface slot in one); then the flushes of the two files and of the
// directory, and the two renames. The run ends by the signal itself,
// re-raised once the temporaries are gone, as its parent expects of it.
TEST(FaultSignal, SignalWhileWritingKeepsTheEarlierPair) {
  const struct {
    const char* call;
    const char* at;
    int signal;
  } points[] = {
      {"write", "1", SIGTERM},   // the grid description
      {"pwrite", "1", SIGINT},   // the first work-file record
      {"pwrite", "17", SIGHUP},  // the last
      {"fsync", "1", SIGTERM},   // the grid description, written
      {"fsync", "2", SIGINT},    // the work file, written
  };
  for (const auto& p : points) {
    SCOPED_TRACE(std::string(p.call) + " " + p.at + ", signal " + std::to_string(p.signal));
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    Snapshot inputs;
    plant_earlier_outputs("anl.bin");
    auto r = run_with_fault("anl.bin\n\n",
                            {std::string("I2M_FAULT_CALL=") + p.call, std::string("I2M_FAULT_AT=") + p.at,
                             "I2M_FAULT_SIGNAL=" + std::to_string(p.signal)});
    EXPECT_EQ(r.signal, p.signal);
    EXPECT_EQ(r.status, -1) << "an exit, not a death by the signal";
    EXPECT_EQ(r.err, "");
    inputs.expect_unchanged();
    expect_earlier_outputs("anl.bin");
    expect_only_case_files({"anl.bin.MULwrk", "anl.bin.MULwrk.gdsinfo"});
  }
}

// A run under nohup, whose parent ignores SIGHUP, keeps ignoring it: the
// hangup of its terminal is not the end of the run.
TEST(FaultSignal, IgnoredHangupStaysIgnored) {
  ScopedTempDir dir;
  const SampleCase c = clean_case(4, 3, 2);
  write_case(c, ".", "anl.bin");
  plant_earlier_outputs("anl.bin");
  auto r = run_with_fault("anl.bin\n\n", {"I2M_FAULT_CALL=pwrite", "I2M_FAULT_AT=1", "I2M_FAULT_SIGNAL=1"},
                          {"/usr/bin/nohup"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("anl.bin.MULwrk"), expected_work_file(c));
  EXPECT_EQ(read_file("anl.bin.MULwrk.gdsinfo"), golden("clean_4x3x2.gdsinfo"));
  expect_only_case_files({"anl.bin.MULwrk", "anl.bin.MULwrk.gdsinfo"});
}

// Each run writes its own temporaries, so neither can empty or write into
// the other's files: both succeed and one complete pair remains.
TEST(FaultSignal, TwoRunsOfTheSameCaseAtOnce) {
  ScopedTempDir dir;
  const SampleCase c = clean_case(120, 90, 12);  // 9 MB: long enough to overlap
  write_case(c, ".", "anl.bin");
  const std::string want = expected_work_file(c);
  for (int round = 0; round < 3; ++round) {
    testing::RunResult a, b;
    std::thread other([&] { b = run_binary(converter_path(), "anl.bin\n\n"); });
    a = run_binary(converter_path(), "anl.bin\n\n");
    other.join();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(read_file("anl.bin.MULwrk") == want) << "round " << round;
    expect_only_case_files({"anl.bin.MULwrk", "anl.bin.MULwrk.gdsinfo"});
  }
}

}  // namespace
}  // namespace i2m
