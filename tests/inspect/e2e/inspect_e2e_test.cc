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
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m::inspect::testing {
namespace {

namespace fs = std::filesystem;
using i2m::testing::read_file;
using i2m::testing::run_binary;
using i2m::testing::RunResult;
using i2m::testing::ScopedTempDir;
using i2m::testing::write_file;

const std::string kBinary = INSPECT_BINARY;
const std::string kTry = "Try 'inspect_work_file --help' for more information.\n";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    r.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return r;
}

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
  const struct {
    const char* kgds7;
    int status;
    std::string out, err;
  } cases[] = {
      // Rounding in the control file: a warning only.
      {"      12400 kgds(7)", 0, "",
       "inspect_work_file: warning: fx.MULwrk.gdsinfo: kgds(7) = 12400 is not kgds(4) + (ny - 1) * kgds(10)"
       " = 12000\n"},
      // Three quarters of a step: no rounding, and not a whole row either.
      {"      12750 kgds(7)", 1,
       "grid: last grid point: kgds(7) = 12750 is not kgds(4) + (ny - 1) * kgds(10) = 12000; limit less than"
       " half a grid step (0.5 degrees)\n",
       ""},
      // A row more than ny says.
      {"      13000 kgds(7)", 1,
       "grid: last grid point: kgds(7) = 13000 is not kgds(4) + (ny - 1) * kgds(10) = 12000; limit less than"
       " half a grid step (0.5 degrees)\n",
       ""},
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
  const std::string python = "/usr/bin/python3";
  if (!fs::exists(python)) GTEST_SKIP() << python << " not installed";
  ScopedTempDir dir;
  write_fixture(synthetic_fixture(), "fx.MULwrk");
  RunResult r = run_binary(kBinary, "", {"--json", "fx.MULwrk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.err"));
  const std::string script =
      "import json, sys\n"
      "d = json.load(sys.stdin)\n"
      "print(d['program'], d['work_file'], d['grid_file'], d['status'], d['passed'], d['failed_checks'])\n"
      "g = d['grid']\n"
      "print(g['nx'], g['ny'], g['nz'], g['records'], g['record_bytes'], g['kgds'][19], g['latitude'])\n"
      "print(d['levels_hpa'], len(d['records']), d['records'][9])\n"
      "for c in d['checks']:\n"
      "    if not c['passed']: print(c['message'])\n"
      "print(sum(c['passed'] for c in d['checks']), len(d['warnings']))\n";
  RunResult py = run_binary(python, r.out, {"-c", script});
  ASSERT_EQ(py.status, 0) << py.err << r.out;
  EXPECT_EQ(
      py.out,
      "inspect_work_file fx.MULwrk fx.MULwrk.gdsinfo 1 False 4\n"
      "4 3 3 27 48 255 {'first': 10, 'last': 12, 'step': 1}\n"
      "[1000, 850, 500] 27 {'record': 10, 'field': 'Specific humidity', 'unit': 'kg/kg', 'level_hpa': 1000,"
      " 'slot': None, 'values': 10, 'min': 0.0031, 'max': 0.0034,"
      " 'mean': 0.0032200000016018747, 'missing': 1, 'nan': 1,"
      " 'zero': 0}\n" +
          read_file(std::string(INSPECT_GOLDEN_DIR) + "/check.out") + "91 2\n");

  // A work file of the wrong size: still one document, naming the fault.
  write_file("fx.MULwrk", read_file("fx.MULwrk") + "x");
  r = run_binary(kBinary, "", {"--json", "fx.MULwrk"});
  EXPECT_EQ(r.status, 1);
  py = run_binary(
      python, r.out,
      {"-c", "import json, sys\nd = json.load(sys.stdin)\nprint(d['status'], d['checks'][0]['check'])"});
  EXPECT_EQ(py.out, "1 layout\n") << r.out;
}

TEST(InspectEndToEnd, OnlyRegularFilesAreRead) {
  ScopedTempDir dir;
  write_fixture(synthetic_fixture(), "fx.MULwrk");
  ASSERT_EQ(::mkfifo("pipe.gdsinfo", 0600), 0);
  ASSERT_TRUE(fs::create_directory("dir.MULwrk"));
  // A FIFO would block the open until a writer came.
  RunResult r = run_binary(kBinary, "", {"fx.MULwrk", "pipe.gdsinfo"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "inspect_work_file: pipe.gdsinfo: not a regular file\n");
  r = run_binary(kBinary, "", {"dir.MULwrk", "fx.MULwrk.gdsinfo"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "inspect_work_file: dir.MULwrk: not a regular file\n");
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
