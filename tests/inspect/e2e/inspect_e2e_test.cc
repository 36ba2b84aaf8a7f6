// The real binary on fixture files: standard output, standard error and exit
// status compared exactly.
//
// A case is a set of files beside each other: NAME.args (the arguments, one
// per line), NAME.out (standard output), and where they are not empty or 0,
// NAME.err and NAME.status. The cases in golden/ run on the synthetic fixture
// (fixture.h, work file fx.MULwrk); each directory under converted/ holds a
// pair written by a real conversion with its own cases.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fixture.h"
#include "inspect/e2e/python_json.h"
#include "support/lines.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m::inspect::testing {
namespace {

namespace fs = std::filesystem;
using i2m::testing::lines_of;
using i2m::testing::read_file;
using i2m::testing::run_binary;
using i2m::testing::RunResult;
using i2m::testing::ScopedTempDir;
using i2m::testing::write_file;

const std::string kBinary = INSPECT_BINARY;
const std::string kTry = "Try 'inspect_work_file --help' for more information.\n";

std::string optional_file(const fs::path& p, const std::string& fallback) {
  return fs::exists(p) ? read_file(p.string()) : fallback;
}

bool is_case_file(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".args" || e == ".out" || e == ".err" || e == ".status" || p.filename() == "README.md";
}

// Writes what the tool gives now as the case's expected files; a file that
// would be empty, or a status of 0, is removed.
void update_case(const fs::path& stem, const RunResult& r) {
  write_file(stem.string() + ".out", r.out);
  const std::pair<std::string, std::string> optional[] = {
      {".err", r.err}, {".status", r.status == 0 ? "" : std::to_string(r.status) + "\n"}};
  for (const auto& [extension, text] : optional) {
    if (text.empty()) {
      fs::remove(stem.string() + extension);
    } else {
      write_file(stem.string() + extension, text);
    }
  }
}

// Runs every case in `dir` in the current working directory; returns how many.
// Set I2M_UPDATE_GOLDEN=1 to write the outputs of a changed tool over the
// committed ones instead of comparing; review the difference before committing.
int run_cases(const fs::path& dir) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path args = entry.path();
    if (args.extension() != ".args") continue;
    const fs::path stem = args.parent_path() / args.stem();
    SCOPED_TRACE(args.string());
    RunResult r = run_binary(kBinary, "", lines_of(read_file(args.string())));
    if (std::getenv("I2M_UPDATE_GOLDEN")) {
      update_case(stem, r);
      ++n;
      continue;
    }
    EXPECT_EQ(r.out, read_file(stem.string() + ".out"));
    EXPECT_EQ(r.err, optional_file(stem.string() + ".err", ""));
    EXPECT_EQ(std::to_string(r.status) + "\n", optional_file(stem.string() + ".status", "0\n"));
    ++n;
  }
  return n;
}

TEST(InspectEndToEnd, GoldenCasesOnTheSyntheticFixture) {
  ScopedTempDir dir;
  write_fixture(synthetic_fixture(), "fx.MULwrk");
  EXPECT_GT(run_cases(INSPECT_GOLDEN_DIR), 0);
  // The tool only reads.
  EXPECT_EQ(read_file("fx.MULwrk"), work_bytes(synthetic_fixture()));
  EXPECT_EQ(read_file("fx.MULwrk.gdsinfo"), gdsinfo_text(synthetic_fixture()));
}

TEST(InspectEndToEnd, ConvertedFixtures) {
  std::vector<fs::path> cases;
  if (fs::is_directory(INSPECT_CONVERTED_DIR)) {
    for (const auto& entry : fs::directory_iterator(INSPECT_CONVERTED_DIR))
      if (entry.is_directory()) cases.push_back(entry.path());
  }
  if (cases.empty()) GTEST_SKIP() << "no converted fixture under " << INSPECT_CONVERTED_DIR;
  for (const fs::path& c : cases) {
    ScopedTempDir dir;
    for (const auto& entry : fs::directory_iterator(c))
      if (entry.is_regular_file() && !is_case_file(entry.path()))
        fs::copy_file(entry.path(), entry.path().filename());
    EXPECT_GT(run_cases(c), 0) << c;
  }
}

// A fixture changed by `spoil`, then the tool's answer.
struct SpoiltCase {
  const char* what;
  std::function<void(std::string& gdsinfo, std::string& work)> spoil;
  std::vector<std::string> args;
  int status;
  std::string err;
};

void replace_once(std::string& s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  ASSERT_NE(p, std::string::npos) << from;
  s.replace(p, from.size(), to);
}

TEST(InspectEndToEnd, FaultsGiveOneLineAndTheirStatus) {
  const std::string kMismatch = "inspect_work_file: fx.MULwrk: ";
  const std::vector<SpoiltCase> cases = {
      {"no argument", {}, {}, 2, "inspect_work_file: no work file given\n" + kTry},
      {"unknown option",
       {},
       {"--frobnicate", "fx.MULwrk"},
       2,
       "inspect_work_file: unknown option '--frobnicate'\n" + kTry},
      {"point east of the grid",
       {},
       {"-p", "5,1", "fx.MULwrk"},
       2,
       "inspect_work_file: grid point (5, 1) is outside the 4 x 3 grid\n" + kTry},
      {"place north of the grid",
       {},
       {"--latlon=12.6,-19", "fx.MULwrk"},
       2,
       "inspect_work_file: lat 12.600, lon -19.000 lies outside the grid\n" + kTry},
      {"missing grid description file",
       {},
       {"nosuch.MULwrk"},
       2,
       "inspect_work_file: nosuch.MULwrk.gdsinfo: cannot open for reading: No such file or directory\n"},
      {"work file one record short",
       [](std::string&, std::string& w) { w.resize(w.size() - 48); },
       {"fx.MULwrk"},
       1,
       kMismatch + "1248 bytes, but fx.MULwrk.gdsinfo describes 27 records of 48 bytes, 1296 bytes;"
                   " the file holds 26 records\n"},
      {"work file one byte long",
       [](std::string&, std::string& w) { w += '\0'; },
       {"--check", "fx.MULwrk"},
       1,
       kMismatch + "1297 bytes, but fx.MULwrk.gdsinfo describes 27 records of 48 bytes, 1296 bytes\n"},
      {"grid of another size",
       [](std::string& g, std::string&) { replace_once(g, "          3 kgds(3)", "          4 kgds(3)"); },
       {"fx.MULwrk"},
       1,
       kMismatch + "1296 bytes, but fx.MULwrk.gdsinfo describes 27 records of 64 bytes, 1728 bytes\n"},
      {"grid of no row",
       [](std::string& g, std::string&) { replace_once(g, "          3 kgds(3)", "          0 kgds(3)"); },
       {"fx.MULwrk"},
       1,
       "inspect_work_file: fx.MULwrk.gdsinfo: a grid of 4 x 0 points (kgds(2) x kgds(3)) holds no point\n"},
      {"grid of 2^31 - 1 by 2^31 - 1 points",
       [](std::string& g, std::string&) {
         replace_once(g, "          4 kgds(2)", "  2147483647 kgds(2)");
         replace_once(g, "          3 kgds(3)", "  2147483647 kgds(3)");
       },
       {"fx.MULwrk"},
       1,
       "inspect_work_file: fx.MULwrk.gdsinfo: a grid of 2147483647 x 2147483647 points makes records longer"
       " than 2^31 - 1 bytes\n"},
      {"label out of place",
       [](std::string& g, std::string&) { replace_once(g, "Temperature  layer 2", "Temperature  layer 3"); },
       {"fx.MULwrk"},
       1,
       "inspect_work_file: fx.MULwrk.gdsinfo: line 36: expected the label \"Soil Temperature layer 2 (K)\","
       " found \"Soil Temperature  layer 3 (K)\"\n"},
  };
  for (const SpoiltCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const Fixture f = synthetic_fixture();
    std::string gdsinfo = gdsinfo_text(f), work = work_bytes(f);
    if (c.spoil) c.spoil(gdsinfo, work);
    write_file("fx.MULwrk", work);
    write_file("fx.MULwrk.gdsinfo", gdsinfo);
    RunResult r = run_binary(kBinary, "", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(InspectEndToEnd, LastPointAtOddsWithTheSteps) {
  const std::string skipped =
      "inspect_work_file: warning: fx.MULwrk.gdsinfo: the balance of wind and height is not checked: no grid"
      " point lies 20 degrees or more from the equator with neighbours on all four sides; the check needs "
      "20\n";
  const struct {
    const char* kgds7;
    int status;
    std::string out, err;
  } cases[] = {
      // Rounding in the control file: a warning only.
      {"      12400 kgds(7)", 0, "",
       "inspect_work_file: warning: fx.MULwrk.gdsinfo: kgds(7) = 12400 is not kgds(4) + (ny - 1) * kgds(10)"
       " = 12000\n" +
           skipped},
      // Three quarters of a step: no rounding, and not a whole row either.
      {"      12750 kgds(7)", 1,
       "grid: last grid point: kgds(7) = 12750 is not kgds(4) + (ny - 1) * kgds(10) = 12000; limit less than"
       " half a grid step (0.5 degrees)\n",
       skipped},
      // A row more than ny says.
      {"      13000 kgds(7)", 1,
       "grid: last grid point: kgds(7) = 13000 is not kgds(4) + (ny - 1) * kgds(10) = 12000; limit less than"
       " half a grid step (0.5 degrees)\n",
       skipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kgds7);
    ScopedTempDir dir;
    const Fixture f = clean_fixture();
    std::string gdsinfo = gdsinfo_text(f);
    replace_once(gdsinfo, "      12000 kgds(7)", c.kgds7);
    write_file("fx.MULwrk", work_bytes(f));
    write_file("fx.MULwrk.gdsinfo", gdsinfo);
    RunResult r = run_binary(kBinary, "", {"-c", "fx.MULwrk"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// What a workflow manager does with the document: parse it with Python's own
// reader and look at the members.
TEST(InspectEndToEnd, JsonDocumentParses) {
  if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " not installed";
  ScopedTempDir dir;
  write_fixture(synthetic_fixture(), "fx.MULwrk");
  RunResult r = run_binary(kBinary, "", {"--json", "fx.MULwrk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.err"));
  const std::string script =
      "print(d['program'], d['work_file'], d['grid_file'], d['status'], d['passed'], d['failed_checks'])\n"
      "g = d['grid']\n"
      "print(g['nx'], g['ny'], g['nz'], g['records'], g['record_bytes'], g['kgds'][19], g['latitude'])\n"
      "print(d['levels_hpa'], len(d['records']), d['records'][9])\n"
      "for c in d['checks']:\n"
      "    if not c['passed']: print(c['message'])\n"
      "print(sum(c['passed'] for c in d['checks']), len(d['warnings']))\n";
  RunResult py = python_on_json(r.out, script);
  ASSERT_EQ(py.status, 0) << py.err << r.out;
  EXPECT_EQ(
      py.out,
      "inspect_work_file fx.MULwrk fx.MULwrk.gdsinfo 1 False 4\n"
      "4 3 3 27 48 255 {'first': 10, 'last': 12, 'step': 1}\n"
      "[1000, 850, 500] 27 {'record': 10, 'field': 'Specific humidity', 'unit': 'kg/kg', 'level_hpa': 1000,"
      " 'slot': None, 'values': 10, 'min': 0.0031, 'max': 0.0034,"
      " 'mean': 0.0032200000016018747, 'missing': 1, 'nan': 1,"
      " 'zero': 0}\n" +
          read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.out") + "91 3\n");

  // A work file of the wrong size: still one document, naming the fault.
  write_file("fx.MULwrk", read_file("fx.MULwrk") + "x");
  r = run_binary(kBinary, "", {"--json", "fx.MULwrk"});
  EXPECT_EQ(r.status, 1);
  py = python_on_json(r.out, "print(d['status'], d['checks'][0]['check'])");
  EXPECT_EQ(py.out, "1 layout\n") << r.out;
}

// A passing check of a layer or a level gives its worst value in the
// document as a failing one does: the checks of a point with where it is.
TEST(InspectEndToEnd, JsonGivesTheWorstOfPassingLayerAndLevelChecks) {
  if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " not installed";
  ScopedTempDir dir;
  // 8 x 7 points from 30N, 20W, 4 and 5 degrees apart; balanced_fixture
  // makes the 850 hPa heights 1350 m - 5 m per degree north + 3 m per degree
  // east above those of 1000 hPa, about the middle at 42N, 2.5W.
  write_fixture(balanced_fixture(8, 7, 30000, 4000), "fx.MULwrk");
  RunResult r = run_binary(kBinary, "", {"--json", "fx.MULwrk"});
  EXPECT_EQ(r.status, 0);
  const std::string script =
      "point = {'height order', 'thickness', 'saturation'}\n"
      "level = {'thickness median', 'lapse', 'height step', 'wind speed', 'geostrophic speed',\n"
      "         'geostrophic angle'}\n"
      "for c in d['checks']:\n"
      "    if c['check'] in point | level:\n"
      "        assert c['passed'] and c['worst'] is not None, c\n"
      "        assert (c['i'] is not None) == (c['check'] in point), c\n"
      "print(sorted({c['check'] for c in d['checks'] if c['check'] in point | level}))\n"
      "c = d['checks'][[c['check'] for c in d['checks']].index('height order')]\n"
      "print(c['level'], c['worst'], c['i'], c['j'])\n";
  RunResult py = python_on_json(r.out, script);
  ASSERT_EQ(py.status, 0) << py.err << r.out;
  EXPECT_EQ(
      py.out,
      "['geostrophic angle', 'geostrophic speed', 'height order', 'height step', 'lapse', 'saturation', "
      "'thickness', 'thickness median', 'wind speed']\n"
      "1000 to 850 hPa 1237.5 1 7\n");
}

// Every file the tool opens is opened without waiting and read only if it is
// a regular file: a FIFO would block a plain open until a writer came.
TEST(InspectEndToEnd, OnlyRegularFilesAreRead) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string refused;
  } cases[] = {
      {"a FIFO for the grid description file", {"fx.MULwrk", "pipe.gdsinfo"}, "pipe.gdsinfo"},
      {"a FIFO for the work file", {"fifo.MULwrk"}, "fifo.MULwrk"},
      {"a link to a FIFO", {"link.MULwrk"}, "link.MULwrk"},
      {"a directory", {"dir.MULwrk", "fx.MULwrk.gdsinfo"}, "dir.MULwrk"},
      {"a FIFO beside the second work file to compare",
       {"--compare", "fx.MULwrk", "other.MULwrk"},
       "other.MULwrk.gdsinfo"},
      {"a FIFO for the first work file to compare", {"--compare", "fifo.MULwrk", "fx.MULwrk"}, "fifo.MULwrk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_fixture(synthetic_fixture(), "fx.MULwrk");
    write_fixture(synthetic_fixture(), "fifo.MULwrk");
    write_fixture(synthetic_fixture(), "other.MULwrk");
    ASSERT_EQ(::mkfifo("pipe.gdsinfo", 0600), 0);
    fs::remove("fifo.MULwrk");
    ASSERT_EQ(::mkfifo("fifo.MULwrk", 0600), 0);
    fs::remove("other.MULwrk.gdsinfo");
    ASSERT_EQ(::mkfifo("other.MULwrk.gdsinfo", 0600), 0);
    fs::create_symlink("fifo.MULwrk", "link.MULwrk");
    fs::copy_file("fx.MULwrk.gdsinfo", "link.MULwrk.gdsinfo");
    ASSERT_TRUE(fs::create_directory("dir.MULwrk"));
    RunResult r = run_binary(kBinary, "", c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "inspect_work_file: " + c.refused + ": not a regular file\n");
  }
}

// The same when the name changes hands between the look at it and the open:
// the FIFO that takes the place of each file as it is opened is refused as
// well, not waited on.
TEST(InspectEndToEnd, AFifoSwappedInAtTheOpenIsRefused) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const struct {
    std::string swapped;
    std::vector<std::string> args;
  } cases[] = {
      {"fx.MULwrk.gdsinfo", {"--check", "fx.MULwrk"}},
      {"fx.MULwrk", {"--check", "fx.MULwrk"}},
      {"fx.MULwrk", {"--point=1,1", "fx.MULwrk"}},
      {"b.MULwrk.gdsinfo", {"--compare", "fx.MULwrk", "b.MULwrk"}},
      {"b.MULwrk", {"--compare", "fx.MULwrk", "b.MULwrk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swapped + " of " + c.args.front());
    ScopedTempDir dir;
    write_fixture(synthetic_fixture(), "fx.MULwrk");
    write_fixture(synthetic_fixture(), "b.MULwrk");
    // A sanitized tool would refuse a library loaded ahead of its runtime.
    std::vector<std::string> args = {
        std::string("LD_PRELOAD=") + I2M_FAULT_SHIM, "I2M_FAULT_FIFO=" + c.swapped,
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
        kBinary};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run_binary("/usr/bin/env", "", args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "inspect_work_file: " + c.swapped + ": not a regular file\n");
  }
}

// Any name a file system allows works, and every line that names it stays
// one line: a control character in it shows as \xHH, other bytes as they are;
// the JSON document holds the name itself, U+FFFD for a byte that is not UTF-8.
TEST(InspectEndToEnd, AnyNameWorksAndStaysOnItsLine) {
  const struct {
    std::string name, shown, json;
  } cases[] = {
      {"blank name.MULwrk", "blank name.MULwrk", "'blank name.MULwrk'"},
      {"bytes \xff\xfe.MULwrk", "bytes \xff\xfe.MULwrk", "'bytes \\ufffd\\ufffd.MULwrk'"},
      {"line\nbreak\tand tab.MULwrk", "line\\x0abreak\\x09and tab.MULwrk", "'line\\nbreak\\tand tab.MULwrk'"},
      {"-starts with a dash.MULwrk", "-starts with a dash.MULwrk", "'-starts with a dash.MULwrk'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScopedTempDir dir;
    write_fixture(synthetic_fixture(), c.name);
    std::string warnings = read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.err");
    for (std::size_t at; (at = warnings.find(" fx.MULwrk")) != std::string::npos;)
      warnings.replace(at, 10, " " + c.shown);
    RunResult r = run_binary(kBinary, "", {"--check", "--", c.name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.out"));
    EXPECT_EQ(r.err, warnings);
    r = run_binary(kBinary, "", {"--", c.name});
    EXPECT_EQ(lines_of(r.out)[0], "work file  " + c.shown);
    EXPECT_EQ(lines_of(r.out)[1], "grid file  " + c.shown + ".gdsinfo");
    r = run_binary(kBinary, "", {"--compare", "--", c.name, c.name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "same: " + c.shown + " and " + c.shown + ", 27 records; tolerance exact\n");
    r = run_binary(kBinary, "", {"--", "x" + c.name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "inspect_work_file: x" + c.shown +
                         ".gdsinfo: cannot open for reading: No such file or directory\n");
    r = run_binary(kBinary, "", {"--", "a", "b", c.name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "inspect_work_file: too many files: '" + c.shown + "'\n" + kTry);
    // The last grid point a little off: a warning naming the grid file.
    Fixture corner = clean_fixture();
    corner.kgds[6] = 12400;
    write_fixture(corner, c.name);
    for (const char* option : {"--check", "--point=1,1"}) {
      r = run_binary(kBinary, "", {option, "--", c.name});
      EXPECT_EQ(lines_of(r.err)[0],
                "inspect_work_file: warning: " + c.shown +
                    ".gdsinfo: kgds(7) = 12400 is not kgds(4) + (ny - 1) * kgds(10) = 12000")
          << option;
    }
    if (!fs::exists(kPython)) continue;
    r = run_binary(kBinary, "", {"--json", "--", c.name});
    RunResult py = python_on_json(r.out, "print(ascii(d['work_file']))");
    EXPECT_EQ(py.out, c.json + "\n") << py.err;
  }
}

TEST(InspectEndToEnd, GridWithoutLevelsHoldsTheSurfaceOnly) {
  ScopedTempDir dir;
  Fixture f = clean_fixture();
  f.nz = 0;
  f.pr.clear();
  f.records.erase(f.records.begin(), f.records.begin() + 15 * 12);  // keep the 12 slots
  write_fixture(f, "flat.MULwrk");
  RunResult r = run_binary(kBinary, "", {"flat.MULwrk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("levels     none\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(
                "\n    1  Land-sea mask                slot 1  -                0            1          0.5"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(
                "\n   12  Soil Moisture layer 4       slot 12  0-1            0.4          0.4          0.4"),
            std::string::npos)
      << r.out;
  r = run_binary(kBinary, "", {"-p", "1,1", "flat.MULwrk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   1  Land-sea mask              -                1\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace i2m::inspect::testing
