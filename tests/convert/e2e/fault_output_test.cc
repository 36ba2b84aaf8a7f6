// Outputs that cannot be written: the run ends with status 2 and one line
// naming the file, leaves its inputs alone and an earlier run's pair as it
// was.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
using testing::file_exists;
using testing::golden;
using testing::last_line;
using testing::plant_earlier_outputs;
using testing::read_file;
using testing::report;
using testing::run_binary;
using testing::run_with_fault;
using testing::ScopedTempDir;
using testing::Snapshot;

namespace fs = std::filesystem;

const char* kWork = "anl.bin.MULwrk";
const char* kGds = "anl.bin.MULwrk.gdsinfo";

// The console of the clean 4 x 3 x 2 case up to and including `line`.
std::string console_through(const std::string& line) {
  const std::string all = golden("clean_4x3x2.out");
  return all.substr(0, all.find(line) + line.size());
}

// A run under a file-size limit, as on a full disk, with the limit's signal
// ignored as a parent may leave it (`trap '' XFSZ`) or at its default as a
// plain `ulimit -f` leaves it, which would end the run unless it ignores the
// signal itself. The console goes through a pipe, which the limit does not
// cover; the shell reports an end by SIGXFSZ as 153.
testing::RunResult run_with_size_limit(const std::string& bytes, bool trapped = true) {
  const std::string trap = trapped ? "trap '' XFSZ; " : "";
  return run_binary(
      "/bin/bash", "anl.bin\n\n",
      {"-c", "set -o pipefail; " + trap + "prlimit --fsize=" + bytes + " \"$0\" | cat", converter_path()});
}

struct Blocked {
  const char* what;
  std::function<testing::RunResult()> run;  // after the earlier pair is planted
  const char* err;
  const char* console_end;  // the last console line written
};

// Every failure while writing leaves the earlier pair byte for byte and no
// temporary. The grid description (996 bytes) is written before the work
// file (1056 bytes).
TEST(FaultOutput, UnwritableOutputKeepsTheEarlierPair) {
  // The earlier file at `name` gives way to a directory.
  const auto directory_at = [](const char* name) {
    return [name] {
      fs::remove(name);
      fs::create_directory(name);
      return run_binary(converter_path(), "anl.bin\n\n");
    };
  };
  const Blocked cases[] = {
      {"disk full at the grid description", [] { return run_with_size_limit("500"); },
       "anl.bin.MULwrk.gdsinfo: write failed: File too large", " GDS written to anl.bin.MULwrk.gdsinfo\n"},
      {"disk full at the work file", [] { return run_with_size_limit("1000"); },
       "anl.bin.MULwrk: write failed: File too large", " starting writes to unit1\n"},
      {"file size limit at the grid description", [] { return run_with_size_limit("500", false); },
       "anl.bin.MULwrk.gdsinfo: write failed: File too large", " GDS written to anl.bin.MULwrk.gdsinfo\n"},
      {"file size limit at the work file", [] { return run_with_size_limit("1000", false); },
       "anl.bin.MULwrk: write failed: File too large", " starting writes to unit1\n"},
      {"grid description name taken by a directory", directory_at(kGds),
       "anl.bin.MULwrk.gdsinfo: cannot open for writing: Is a directory",
       " MULwrk  data ---> anl.bin.MULwrk\n"},
      {"work file name taken by a directory", directory_at(kWork),
       "anl.bin.MULwrk: cannot open for writing: Is a directory", " MULwrk  data ---> anl.bin.MULwrk\n"},
  };
  for (const Blocked& b : cases) {
    SCOPED_TRACE(b.what);
    ScopedTempDir dir;
    write_case(clean_case(4, 3, 2), ".", "anl.bin");
    Snapshot inputs;
    plant_earlier_outputs("anl.bin");
    auto r = b.run();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report(b.err));
    EXPECT_EQ(r.out, console_through(b.console_end));
    inputs.expect_unchanged();
    for (const char* f : {kWork, kGds}) {
      if (fs::is_regular_file(f)) {
        EXPECT_EQ(read_file(f), testing::kEarlier) << f;
      }
    }
    expect_only_case_files({kWork, kGds});
  }
}

// Whatever stands at an output name is replaced, never opened: a symlink or
// a hard link to the input cannot turn the run against the input, a FIFO
// cannot block it, a symlink to a device cannot swallow the data.
TEST(FaultOutput, NamesThatWouldRedirectAreReplaced) {
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"symlinks to the input",
       [] {
         fs::create_symlink("anl.bin", kWork);
         fs::create_symlink("anl.bin", kGds);
       }},
      {"hard links to the input",
       [] {
         fs::create_hard_link("anl.bin", kWork);
         fs::create_hard_link("anl.bin", kGds);
       }},
      {"FIFOs",
       [] {
         ASSERT_EQ(mkfifo(kWork, 0600), 0);
         ASSERT_EQ(mkfifo(kGds, 0600), 0);
       }},
      {"symlinks to a full device",
       [] {
         fs::create_symlink("/dev/full", kWork);
         fs::create_symlink("/dev/full", kGds);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    Snapshot inputs;
    c.plant();
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, golden("clean_4x3x2.out"));
    inputs.expect_unchanged();
    EXPECT_EQ(fs::symlink_status(kWork).type(), fs::file_type::regular);
    EXPECT_EQ(read_file(kWork), expected_work_file(sc));
    EXPECT_EQ(read_file(kGds), golden("clean_4x3x2.gdsinfo"));
    expect_only_case_files({kWork, kGds});
  }
}

// A temporary's name is only ever created new: when another program takes
// it first (a symlink to a file of the user's, here, planted just before the
// open of each temporary), the run picks another name and leaves that file
// and that link alone.
TEST(FaultOutput, TemporaryNameTakenFirstIsNeverOpened) {
  for (const char* nth : {"1", "2"}) {
    SCOPED_TRACE(std::string("open ") + nth);
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    testing::write_file("victim", "the user's own file");
    Snapshot untouched({"InputModelInf.txt", "adate.txt", "anl.bin", "victim"});
    auto r = run_with_fault(
        "anl.bin\n\n", {"I2M_FAULT_CALL=open", std::string("I2M_FAULT_AT=") + nth, "I2M_FAULT_LINK=victim"});
    EXPECT_EQ(r.status, 0) << r.err;
    untouched.expect_unchanged();
    EXPECT_EQ(read_file(kWork), expected_work_file(sc));
    EXPECT_EQ(read_file(kGds), golden("clean_4x3x2.gdsinfo"));
    std::vector<std::string> links;
    for (const auto& e : fs::directory_iterator("."))
      if (fs::is_symlink(e.symlink_status())) links.push_back(e.path().filename());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0].starts_with(".MULwrk.")) << links[0];
    expect_only_case_files({kWork, kGds, "victim", links[0]});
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
  plant_earlier_outputs("ro/anl.bin");
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto r = run_binary(program, "ro/anl.bin\n\n", args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, report("ro/anl.bin.MULwrk: cannot open for writing: Permission denied"));
  EXPECT_EQ(last_line(r.out), " MULwrk  data ---> ro/anl.bin.MULwrk\n");
  inputs.expect_unchanged();
  expect_earlier_outputs("ro/anl.bin");
  EXPECT_EQ(std::distance(fs::directory_iterator("ro"), fs::directory_iterator()), 3)
      << "ro holds a new file";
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
  auto r = run_with_fault("anl.bin\n\n", {"I2M_FAIL_CLOSE_SIZE=" + work_size});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(kWork), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kGds), std::string::npos) << r.err;
  inputs.expect_unchanged();
  expect_only_case_files({});
}

// The console is an output too: a run whose progress lines cannot be written
// fails, though both files are complete; a pipe whose reader has gone is
// such a failure, not an end by SIGPIPE.
TEST(FaultOutput, StandardOutputThatCannotBeWritten) {
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"a full device", "/bin/sh", {"-c", "exec \"$0\" >/dev/full", converter_path()}},
      {"a pipe without reader",
       "/usr/bin/python3",
       {"-c",
        "import os, subprocess, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "sys.exit(subprocess.call([sys.argv[1]], stdout=w))\n",
        converter_path()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const SampleCase sc = clean_case(4, 3, 2);
    write_case(sc, ".", "anl.bin");
    Snapshot inputs;
    auto r = run_binary(c.program, "anl.bin\n\n", c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, report("standard output: write failed"));
    inputs.expect_unchanged();
    EXPECT_EQ(read_file(kWork), expected_work_file(sc));
    EXPECT_EQ(read_file(kGds), golden("clean_4x3x2.gdsinfo"));
  }
}

}  // namespace
}  // namespace i2m
