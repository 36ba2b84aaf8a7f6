// grib2input on an operator's bad day: inputs that could block it, a kill
// or a full disk while it writes its case, too little memory for its
// decoder.
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

#include "grib2input/e2e/e2e_support.h"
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

// The files in `dir`, by name, with their bytes.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = read_file(e.path().string());
  return out;
}

// A case of the whole GFS grid over an earlier case of a small window in
// directory "case"; `fault` wraps the second run (shell words before the
// program).
struct Overwrite {
  std::string gfs;
  std::map<std::string, std::string> earlier, whole;

  explicit Overwrite(std::string sample) : gfs(std::move(sample)) {
    RunResult w = bounded(command("whole"));
    EXPECT_EQ(w.status, 0) << w.err;
    whole = files_in("whole");
    RunResult e = bounded(command("case") + " -w 20,60,-30,40");
    EXPECT_EQ(e.status, 0) << e.err;
    earlier = files_in("case");
  }
  std::string command(const std::string& dir, const std::string& quiet = " -q") const {
    return q(GRIB2INPUT_BIN) + quiet + " -t " + q(kGfsTable) + " -o " + dir + " " + q(gfs);
  }
  // The names hold the earlier case, the new one, or a case without its
  // control file; no temporary is left unless `killed`.
  void expect_one_case_or_none(bool killed) const {
    std::map<std::string, std::string> now = files_in("case");
    if (killed) std::erase_if(now, [](const auto& kv) { return kv.first.rfind(".case.", 0) == 0; });
    if (now == earlier || now == whole) return;
    EXPECT_FALSE(now.contains("InputModelInf.txt")) << "a control file beside another case's files";
    for (const auto& [name, bytes] : now)
      EXPECT_TRUE((earlier.contains(name) && earlier.at(name) == bytes) ||
                  (whole.contains(name) && whole.at(name) == bytes))
          << name;
  }
};

const std::string kShim =
    std::string("LD_PRELOAD=") + I2M_FAULT_SHIM + " ASAN_OPTIONS=verify_asan_link_order=0";

TEST(Robustness, AKillAtAnyRenameLeavesOneCaseOrNone) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  Overwrite o(*gfs);
  // The four renames, and one past them: the new case.
  for (int at = 1; at <= 5; ++at) {
    SCOPED_TRACE("killed at rename " + std::to_string(at));
    RunResult r = bounded("env " + kShim + " I2M_FAULT_CALL=rename I2M_FAULT_AT=" + std::to_string(at) +
                          " I2M_FAULT_SIGNAL=9 " + o.command("case"));
    EXPECT_EQ(r.status, at <= 4 ? 128 + 9 : 0) << r.err;
    o.expect_one_case_or_none(true);
    if (at == 5) {
      EXPECT_TRUE(files_in("case") == o.whole);
    }
    std::filesystem::remove_all("case");
    ASSERT_EQ(bounded(o.command("case") + " -w 20,60,-30,40").status, 0);
  }
}

TEST(Robustness, AFullDiskOrASignalWhileWritingLeavesTheEarlierCase) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  Overwrite o(*gfs);
  // The file size limit stands in for a full disk: the field file's writes
  // fail with EFBIG (no SIGXFSZ), the small text files fit.
  RunResult full = bounded("trap '' XFSZ; ulimit -f 1024 && exec " + o.command("case"));
  EXPECT_EQ(full.status, 2);
  EXPECT_NE(full.err.find("case/fields_2011101100.bin: write failed: File too large"), std::string::npos)
      << full.err;
  EXPECT_TRUE(files_in("case") == o.earlier);
  // The same under a plain limit, as a shell or a batch system sets it:
  // SIGXFSZ would end the decoding child as if the input had crashed it.
  RunResult limited = bounded("ulimit -f 1024 && exec " + o.command("case"));
  EXPECT_EQ(limited.status, 2);
  EXPECT_EQ(limited.err,
            "grib2input: --levels common leaves out 1 level(s) that not every 3D field has: 20 hPa (no rh)\n"
            "grib2input: case/fields_2011101100.bin: write failed: File too large\n");
  EXPECT_TRUE(files_in("case") == o.earlier);
  // SIGTERM while the last file, the control file, is written: the status
  // says so, the temporaries go.
  RunResult term = bounded("env " + kShim + " I2M_FAULT_CALL=write I2M_FAULT_AT=3 I2M_FAULT_SIGNAL=15 " +
                           o.command("case"));
  EXPECT_EQ(term.status, 128 + 15) << term.err;
  EXPECT_TRUE(files_in("case") == o.earlier);
}

// How a command ended, as its parent sees it: "exit N" or "signal N"; a
// program that exits with 128 + N after a signal is not one that the
// signal ended.
std::string how_it_ends(const std::string& command) {
  RunResult r = bounded(
      "python3 -c 'import subprocess, sys; c = subprocess.run(sys.argv[1:]).returncode; "
      "print(\"signal\" if c < 0 else \"exit\", abs(c))' " +
      command);
  return r.out;
}

// The directories a run makes for its case go again when the case does not
// come, however the run ends; the signal still ends it.
TEST(Robustness, TheDirectoriesItMadeGoWhenTheCaseDoesNot) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  Overwrite o(*gfs);
  struct Fault {
    std::string before, ends;
  };
  for (const Fault& f : std::vector<Fault>{
           {"env " + kShim + " I2M_FAULT_CALL=write I2M_FAULT_AT=3 I2M_FAULT_SIGNAL=15 ", "signal 15\n"},
           {"env " + kShim + " I2M_FAULT_CALL=fsync I2M_FAULT_AT=2 I2M_FAULT_SIGNAL=15 ", "signal 15\n"},
           {"env " + kShim + " I2M_FAULT_CALL=fsync I2M_FAULT_AT=1 I2M_FAULT_ERRNO=5 ", "exit 2\n"},
           {"env " + kShim + " I2M_FAULT_CALL=rename I2M_FAULT_AT=1 I2M_FAULT_ERRNO=5 ", "exit 2\n"},
           {"sh -c 'ulimit -f 1024 && exec \"$@\"' - ", "exit 2\n"},
       }) {
    SCOPED_TRACE(f.before);
    EXPECT_EQ(how_it_ends(f.before + o.command("made/deeper")), f.ends);
    EXPECT_FALSE(std::filesystem::exists("made"));
    std::filesystem::remove_all("made");
  }
}

// Any name a file system allows is a name: bytes that are not UTF-8, a
// newline, a leading blank or dash (after --), for the input and for the
// case directory. The case is the one the sample gives under its own name.
TEST(Robustness, AnyNameAFileSystemAllowsWorks) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  RunResult plain = bounded(q(GRIB2INPUT_BIN) + " -q -t " + q(kGfsTable) + " -o plain " + q(*gfs));
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const std::string name : {"g\xff\xfe.grb", "new\nline.grb", " lead.grb", "-dash.grb"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(*gfs, name);
    const std::string dir = "case " + name;
    RunResult r = run(GRIB2INPUT_BIN, {"-q", "-t", kGfsTable, "-o", dir, "--", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("probably corrupt"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(dir) == files_in("plain"));
  }
  RunResult list = run(GRIB2INPUT_BIN, {"--list-times", "g\xff\xfe.grb"});
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(
      list.out,
      "time\t2011101100\t308\t10512\tg\xff\xfe.grb\nreference\t2011101100\t2011100800\tg\xff\xfe.grb\n");
}

// A table is read only when it is a regular file: a FIFO without a writer,
// a device or a directory is refused at once, by --check-options too, which
// the batch driver runs before any conversion.
TEST(Robustness, ATableThatIsNoRegularFileIsRefusedWithoutWaiting) {
  ScopedTempDir tmp;
  ASSERT_EQ(::mkfifo("t.fifo", 0600), 0);
  std::filesystem::create_directory("t.dir");
  struct Case {
    std::string table, says;
  };
  for (const Case& c : {Case{"t.fifo", "t.fifo: is not a regular file, not a mapping table"},
                        Case{"/dev/null", "/dev/null: is not a regular file, not a mapping table"},
                        Case{"t.dir", "t.dir: is a directory, not a mapping table"}})
    for (const char* rest : {"--check-options", "-o case x.grb"}) {
      SCOPED_TRACE(c.table + " " + rest);
      RunResult r = bounded(q(GRIB2INPUT_BIN) + " -t " + c.table + " " + rest);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "grib2input: " + c.says + "\n");
    }
}

TEST(Robustness, AClosedStandardOutputIsStatusTwoWithTheCaseInPlace) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  Overwrite o(*gfs);
  RunResult r = run("/usr/bin/timeout", {"30", "/bin/bash", "-c",
                                         o.command("case", "") + " | (exec <&-); exit ${PIPESTATUS[0]}"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("grib2input: standard output: write failed"), std::string::npos) << r.err;
  EXPECT_TRUE(files_in("case") == o.whole);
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
