// The moments at which the new pair replaces an earlier one: the earlier
// work file leaves its name, the grid description takes its own, then the
// work file, then the directory is flushed. Whatever stops the run at any of
// them, the names hold the earlier pair, the new pair, or a grid description
// without a work file, which nothing accepts; never a work file beside
// another run's grid description. A signal ends the run (a death by the
// signal, which a shell shows as 128 + n) only when it leaves the earlier
// pair.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "format/chain_names.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::expect_only_case_files;
using testing::expected_work_file;
using testing::file_exists;
using testing::golden;
using testing::kEarlier;
using testing::plant_earlier_outputs;
using testing::read_file;
using testing::report;
using testing::run_with_fault;
using testing::ScopedTempDir;

const char* kWork = "anl.bin.MULwrk";
const char* kGds = "anl.bin.MULwrk.gdsinfo";

enum class Left { kEarlierPair, kEarlierGdsAlone, kNewGdsAlone, kNewPair };

void expect_left(Left left, const SampleCase& c) {
  const bool new_gds = left == Left::kNewGdsAlone || left == Left::kNewPair;
  EXPECT_EQ(read_file(kGds), new_gds ? golden("clean_4x3x2.gdsinfo") : std::string(kEarlier));
  if (left == Left::kEarlierPair) {
    EXPECT_EQ(read_file(kWork), kEarlier);
  } else if (left == Left::kNewPair) {
    EXPECT_TRUE(read_file(kWork) == expected_work_file(c)) << "the work file is not the new one";
  } else {
    EXPECT_FALSE(file_exists(kWork)) << "a work file beside a grid description of another run";
  }
}

// Only what a killed run may leave: its temporaries, beside the case.
void expect_only_temporaries_besides(Left left) {
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename();
    if (name.starts_with(".MULwrk.")) continue;
    if (name == kWork && (left == Left::kEarlierPair || left == Left::kNewPair)) continue;
    if (name == kGds || name == kStandardInputFileName) continue;
    if (name == kControlFileName || name == kDateFileName || name == "anl.bin") continue;
    ADD_FAILURE() << "left: " << name;
  }
}

// The calls of the 4 x 3 x 2 case from the moment the earlier pair starts to
// give way: its one unlink, then the two renames, then the flush of the
// directory after those of the two files.
struct Step {
  const char* call;
  const char* at;
};
constexpr Step kEarlierWorkFileLeaves = {"unlink", "1"};
constexpr Step kGdsTakesItsName = {"rename", "1"};
constexpr Step kWorkFileTakesItsName = {"rename", "2"};
constexpr Step kDirectoryFlush = {"fsync", "3"};

std::vector<std::string> at(const Step& s, const std::string& what) {
  return {std::string("I2M_FAULT_CALL=") + s.call, std::string("I2M_FAULT_AT=") + s.at, what};
}

TEST(FaultCommit, KilledAtEachStep) {
  const struct {
    Step step;
    Left left;
  } cases[] = {
      {kEarlierWorkFileLeaves, Left::kEarlierPair},
      {kGdsTakesItsName, Left::kEarlierGdsAlone},
      {kWorkFileTakesItsName, Left::kNewGdsAlone},
      {kDirectoryFlush, Left::kNewPair},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SIGKILL before ") + c.step.call + " " + c.step.at);
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    plant_earlier_outputs("anl.bin");
    auto r = run_with_fault("anl.bin\n\n", at(c.step, "I2M_FAULT_SIGNAL=9"));
    EXPECT_EQ(r.signal, SIGKILL);
    expect_left(c.left, sc);
    expect_only_temporaries_besides(c.left);
  }
}

// The signals wait from the first step on, and the earlier pair is already
// giving way when they arrive: the run completes as if none had come.
TEST(FaultCommit, SignalAtEachStepLetsTheNewPairIn) {
  const struct {
    Step step;
    int signal;
  } cases[] = {
      {kEarlierWorkFileLeaves, SIGTERM},
      {kGdsTakesItsName, SIGINT},
      {kWorkFileTakesItsName, SIGHUP},
      {kDirectoryFlush, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step.call) + " " + c.step.at + ", signal " + std::to_string(c.signal));
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    plant_earlier_outputs("anl.bin");
    auto r = run_with_fault("anl.bin\n\n", at(c.step, "I2M_FAULT_SIGNAL=" + std::to_string(c.signal)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
    expect_left(Left::kNewPair, sc);
    expect_only_case_files({kWork, kGds});
  }
}

// A step that fails (an immutable earlier work file, a failing disk) ends
// the run with status 2 and one line naming the file; the run's temporaries
// go.
TEST(FaultCommit, FailureAtEachStep) {
  const struct {
    Step step;
    int err;
    Left left;
    std::string message;
  } cases[] = {
      {kEarlierWorkFileLeaves, EPERM, Left::kEarlierPair,
       "anl.bin.MULwrk: cannot put the finished file in place: Operation not permitted"},
      {kGdsTakesItsName, EIO, Left::kEarlierGdsAlone,
       "anl.bin.MULwrk.gdsinfo: cannot put the finished file in place: Input/output error"},
      {kWorkFileTakesItsName, EIO, Left::kNewGdsAlone,
       "anl.bin.MULwrk: cannot put the finished file in place: Input/output error"},
      {kDirectoryFlush, EIO, Left::kNewPair,
       ".: flush of the directory failed (the outputs are in place): Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step.call) + " " + c.step.at + " fails");
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    plant_earlier_outputs("anl.bin");
    auto r = run_with_fault("anl.bin\n\n", at(c.step, "I2M_FAULT_ERRNO=" + std::to_string(c.err)));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report(c.message));
    EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
    expect_left(c.left, sc);
    expect_only_case_files(c.left == Left::kEarlierPair || c.left == Left::kNewPair
                               ? std::vector<std::string>{kWork, kGds}
                               : std::vector<std::string>{kGds});
  }
}

}  // namespace
}  // namespace i2m
