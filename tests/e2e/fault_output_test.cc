// Outputs that cannot be written: the run ends with status 2 and one line
// naming the file, leaves its inputs alone and the outputs as far as they got.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e/case_fixture.h"
#include "e2e/fault_fixture.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::expected_work_file;
using testing::file_exists;
using testing::last_line;
using testing::read_file;
using testing::report;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::Snapshot;

namespace fs = std::filesystem;

const char* kWork = "anl.bin.MULwrk";
const char* kGds = "anl.bin.MULwrk.gdsinfo";

std::string golden(const std::string& name) {
  return read_file(std::string(I2M_TESTS_DIR) + "/e2e/golden/" + name);
}

// The console of the clean 4 x 3 x 2 case up to and including `line`.
std::string console_through(const std::string& line) {
  const std::string all = golden("clean_4x3x2.out");
  return all.substr(0, all.find(line) + line.size());
}

struct Blocked {
  const char* what;
  std::function<void()> block;
  const char* err;
  const char* console_end;  // the last console line written
  const char* work;         // the work file afterwards: "" empty, nullptr not a file of ours
  bool gds_complete;
};

TEST(FaultOutput, UnwritableOutputEndsWithStatusTwo) {
  const Blocked cases[] = {
      {"work file written to a full device", [] { fs::create_symlink("/dev/full", kWork); },
       "anl.bin.MULwrk: write failed: No space left on device", " starting writes to unit1\n", nullptr, true},
      {"grid description written to a full device", [] { fs::create_symlink("/dev/full", kGds); },
       "anl.bin.MULwrk.gdsinfo: write failed: No space left on device", " GDS written to anl.bin.MULwrk.gdsinfo\n",
       "", false},
      {"grid description name taken by a directory", [] { fs::create_directory(kGds); },
       "anl.bin.MULwrk.gdsinfo: cannot open for writing: Is a directory", " MULwrk  data ---> anl.bin.MULwrk\n", "",
       false},
      {"work file name taken by a directory", [] { fs::create_directory(kWork); },
       "anl.bin.MULwrk: cannot open for writing: Is a directory", " MULwrk  data ---> anl.bin.MULwrk\n", nullptr,
       false},
  };
  for (const Blocked& b : cases) {
    SCOPED_TRACE(b.what);
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    Snapshot inputs;
    b.block();
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report(b.err));
    EXPECT_EQ(r.out, console_through(b.console_end));
    inputs.expect_unchanged();
    if (b.work != nullptr) {
      EXPECT_EQ(read_file(kWork), b.work);
    }
    if (b.gds_complete) {
      EXPECT_EQ(read_file(kGds), golden("clean_4x3x2.gdsinfo"));
    } else {
      EXPECT_FALSE(fs::is_regular_file(kGds)) << "grid description created";
    }
  }
}

// Root may create files in any directory whatever its mode, so a run as root
// is made as the unprivileged user nobody instead (setpriv from util-linux).
TEST(FaultOutput, ReadOnlyDirectoryOfTheInput) {
  ScopedTempDir dir;
  fs::create_directory("ro");
  write_case(clean_case(4, 3, 2), ".", "ro/anl.bin");
  const std::vector<std::string> files = {"InputModelInf.txt", "adate.txt", "ro/anl.bin"};
  std::string program = converter_path();
  std::vector<std::string> args;
  if (geteuid() == 0) {
    if (!file_exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root and no setpriv to drop privileges";
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    program = "/usr/bin/setpriv";
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const std::string& f : files) fs::permissions(f, fs::perms::others_read, fs::perm_options::add);
  }
  Snapshot inputs(files);
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto r = run_binary(program, "ro/anl.bin\n\n", args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, report("ro/anl.bin.MULwrk: cannot open for writing: Permission denied"));
  EXPECT_EQ(last_line(r.out), " MULwrk  data ---> ro/anl.bin.MULwrk\n");
  inputs.expect_unchanged();
  EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator()), 1) << "ro holds a new file";
}

// A file system that defers its errors (NFS, a quota) may report one only at
// the close. A preloaded close() fails for the work file alone, found by its
// size, since the grid description file of this case is shorter.
TEST(FaultOutput, WorkFileThatCannotBeClosed) {
  ScopedTempDir dir;
  const SampleCase c = clean_case(4, 3, 2);
  write_case(c, ".", "anl.bin");
  Snapshot inputs;
  const std::string work_size = std::to_string(expected_work_file(c).size());
  ASSERT_NE(golden("clean_4x3x2.gdsinfo").size(), expected_work_file(c).size());
  // The sanitizer runtime refuses to start behind a preloaded library unless told not to check.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  auto r = run_binary("/usr/bin/env", "anl.bin\n\n",
                      {"LD_PRELOAD=" I2M_FAIL_CLOSE, "I2M_FAIL_CLOSE_SIZE=" + work_size,
                       "ASAN_OPTIONS=" + asan_options, converter_path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(kWork), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kGds), std::string::npos) << r.err;
  inputs.expect_unchanged();
}

// The console is an output too: a run whose progress lines cannot be written
// fails, though both files are complete.
TEST(FaultOutput, StandardOutputOnAFullDevice) {
  ScopedTempDir dir;
  const SampleCase c = clean_case(4, 3, 2);
  write_case(c, ".", "anl.bin");
  Snapshot inputs;
  auto r = run_binary("/bin/sh", "anl.bin\n\n", {"-c", "exec \"$0\" >/dev/full", converter_path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, report("standard output: write failed"));
  inputs.expect_unchanged();
  EXPECT_EQ(read_file(kWork), expected_work_file(c));
  EXPECT_EQ(read_file(kGds), golden("clean_4x3x2.gdsinfo"));
}

}  // namespace
}  // namespace i2m
