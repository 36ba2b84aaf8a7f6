// inspect_work_file --compare on pairs made from the clean fixture: B changed
// one way at a time, the status and every line of the answer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "inspect/e2e/python_json.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m::inspect::testing {
namespace {

using i2m::testing::run_binary;
using i2m::testing::RunResult;
using i2m::testing::ScopedTempDir;
using i2m::testing::write_file;

const std::string kBinary = INSPECT_BINARY;

void replace_once(std::string& s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  ASSERT_NE(p, std::string::npos) << from;
  s.replace(p, from.size(), to);
}

// Writes the clean fixture as a.MULwrk and, changed by the edits, as b.MULwrk.
void write_pair(const std::function<void(Fixture&)>& values,
                const std::function<void(std::string& gdsinfo, std::string& work)>& bytes) {
  const Fixture a = clean_fixture();
  write_fixture(a, "a.MULwrk");
  Fixture b = a;
  if (values) values(b);
  std::string gdsinfo = gdsinfo_text(b), work = work_bytes(b);
  if (bytes) bytes(gdsinfo, work);
  write_file("b.MULwrk", work);
  write_file("b.MULwrk.gdsinfo", gdsinfo);
}

TEST(CompareEndToEnd, EachDifferenceGivesItsStatusAndLines) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string same = "same: a.MULwrk and b.MULwrk, 27 records; tolerance exact\n";
  const struct {
    const char* what;
    std::function<void(Fixture&)> values;
    std::function<void(std::string&, std::string&)> bytes;
    std::vector<std::string> options;
    int status;
    std::string out;
  } cases[] = {
      {"identical", {}, {}, {}, 0, same},
      {"one value changed",
       [](Fixture& f) { f.at(14, 2, 3) += 0.5f; },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance exact\n"
       "record 14, Temperature, 850 hPa: 1 of 12 points differ, largest 0.5 K at (2, 3), relative 0.00179533"
       " at (2, 3); missing in A only 0, in B only 0\n"},
      {"the change within the field's tolerance",
       [](Fixture& f) { f.at(14, 2, 3) += 0.5f; },
       {},
       {"--tolerance=tp:abs=0.5", "--tolerance=rel=1e-9"},
       0,
       "same: a.MULwrk and b.MULwrk, 27 records; tolerance rel=1e-09 tp:abs=0.5\n"},
      {"the change beyond a relative tolerance",
       [](Fixture& f) { f.at(14, 2, 3) += 0.5f; },
       {},
       {"--tolerance=rel=0.001"},
       1,
       "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance rel=0.001\n"
       "record 14, Temperature, 850 hPa: 1 of 12 points differ, largest 0.5 K at (2, 3), relative 0.00179533"
       " at (2, 3); missing in A only 0, in B only 0\n"},
      {"zero against minus zero, bit for bit",
       [](Fixture& f) { f.at(16, 3, 1) = -0.0f; },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance exact\n"
       "record 16, Land-sea mask, slot 1: 1 of 12 points differ, largest 0 at (3, 1), relative 0 at (3, 1);"
       " missing in A only 0, in B only 0\n"},
      {"a NaN in B only",
       [nan](Fixture& f) { f.at(10, 4, 1) = nan; },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance exact\n"
       "record 10, Specific humidity, 1000 hPa: 1 of 12 points differ; missing in A only 0, in B only 1\n"},
      {"a missing value in B only, whatever the tolerance",
       [](Fixture& f) { f.at(5, 1, 2) = -99999.0f; },
       {},
       {"--tolerance=abs=1e9"},
       1,
       "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance abs=1e+09\n"
       "record 5, Meridional wind, 850 hPa: 1 of 12 points differ; missing in A only 0, in B only 1\n"},
      {"another grid of the same size",
       {},
       [](std::string& g, std::string&) { replace_once(g, "      12000 kgds(7)", "      12500 kgds(7)"); },
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: grid; tolerance exact\n"
       "grid: kgds(7) is 12000 in A, 12500 in B\n"},
      {"a grid of another size",
       [](Fixture& f) { f.nx = 3, f.ny = 4, f.kgds[1] = 3, f.kgds[2] = 4; },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: grid, values not compared; tolerance exact\n"
       "grid: kgds(2) is 4 in A, 3 in B\n"
       "grid: kgds(3) is 3 in A, 4 in B\n"},
      // As many columns, and each record's first three rows the same as A's.
      {"a row more",
       [](Fixture& f) {
         Fixture wider = f;
         wider.ny = 4, wider.kgds[2] = 4, wider.kgds[6] = 13000;
         wider.records.assign(f.records.size() / 3 * 4, 0.0f);
         for (int64_t r = 1; r <= 27; ++r)
           for (int32_t j = 1; j <= 4; ++j)
             for (int32_t i = 1; i <= 4; ++i) wider.at(r, i, j) = f.at(r, i, std::min(j, 3));
         f = wider;
       },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: grid, values not compared; tolerance exact\n"
       "grid: kgds(3) is 3 in A, 4 in B\n"
       "grid: kgds(7) is 12000 in A, 13000 in B\n"},
      {"another level list",
       [](Fixture& f) { f.pr[2] = 400.0f; },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: levels; tolerance exact\n"
       "levels: 3 in A, 3 in B; only in A: 500 hPa; only in B: 400 hPa\n"},
      {"a level fewer, the records paired by pressure",
       [](Fixture& f) {
         f.nz = 2;
         f.pr = {1000.0f, 500.0f};
         for (int64_t r : {14, 11, 8, 5, 2})
           f.records.erase(f.records.begin() + (r - 1) * 12, f.records.begin() + r * 12);
         f.at(6, 4, 3) += 1.0f;  // the 500 hPa heights, record 9 in A
       },
       {},
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: levels, 1 of 22 records; tolerance exact\n"
       "levels: 3 in A, 2 in B; only in A: 850 hPa\n"
       "record 9 (6 in B), Geopotential height, 500 hPa: 1 of 12 points differ, largest 1 m at (4, 3),"
       " relative 0.000177179 at (4, 3); missing in A only 0, in B only 0\n"},
      {"a shorter file",
       {},
       [](std::string&, std::string& w) { w.resize(w.size() - 48); },
       {},
       1,
       "differ: a.MULwrk and b.MULwrk: layout, values not compared; tolerance exact\n"
       "b.MULwrk: 1248 bytes, but b.MULwrk.gdsinfo describes 27 records of 48 bytes, 1296 bytes; the file"
       " holds 26 records\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_pair(c.values, c.bytes);
    std::vector<std::string> args = {"--compare", "a.MULwrk", "b.MULwrk"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = run_binary(kBinary, "", args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// A NaN is a NaN whatever its sign, payload or quietness.
TEST(CompareEndToEnd, NaNsOfOtherBitPatternsAreTheSame) {
  ScopedTempDir dir;
  const uint32_t a_bits[] = {0x7fc00000, 0x7fc00000, 0x7f800001, 0xffc00000};
  const uint32_t b_bits[] = {0xffc00000, 0x7fffffff, 0x7fc00000, 0xffc00000};
  const auto with_nans = [](const uint32_t(&bits)[4]) {
    Fixture f = clean_fixture();
    for (int32_t i = 1; i <= 4; ++i) f.at(10, i, 1) = std::bit_cast<float>(bits[i - 1]);
    return f;
  };
  write_fixture(with_nans(a_bits), "a.MULwrk");
  write_fixture(with_nans(b_bits), "b.MULwrk");
  RunResult r = run_binary(kBinary, "", {"--compare", "a.MULwrk", "b.MULwrk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "same: a.MULwrk and b.MULwrk, 27 records; tolerance exact\n");
  EXPECT_EQ(r.err, "");
}

TEST(CompareEndToEnd, AFileThatCannotBeReadIsTrouble) {
  ScopedTempDir dir;
  write_pair({}, {});
  RunResult r = run_binary(kBinary, "", {"--compare", "a.MULwrk", "nosuch.MULwrk"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "inspect_work_file: nosuch.MULwrk.gdsinfo: cannot open for reading: No such file or directory\n");
}

TEST(CompareEndToEnd, JsonDocumentParses) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " not installed";
  ScopedTempDir dir;
  write_pair([](Fixture& f) { f.at(14, 2, 3) += 0.5f, f.at(14, 1, 1) = -99999.0f; }, {});
  RunResult r =
      run_binary(kBinary, "", {"--compare", "--json", "--tolerance=abs=0.1", "a.MULwrk", "b.MULwrk"});
  EXPECT_EQ(r.status, 1);
  const std::string script =
      "print(d['program'], d['a']['work_file'], d['b']['grid_file'], d['status'], d['same'])\n"
      "print(d['tolerances'], d['layout'], d['values_compared'], d['records_compared'], "
      "d['records_differing'])\n"
      "x = d['records'][0]\n"
      "print(x['record_a'], x['record_b'], x['field'], x['level'], x['unit'], x['points'], x['of'])\n"
      "print(x['largest'], x['i'], x['j'], x['relative_i'], x['missing_a_only'], x['missing_b_only'])\n"
      "print(d['verdict'])\n"
      "print(x['message'])\n";
  RunResult py = python_on_json(r.out, script);
  ASSERT_EQ(py.status, 0) << py.err << r.out;
  EXPECT_EQ(py.out,
            "inspect_work_file a.MULwrk b.MULwrk.gdsinfo 1 False\n"
            "[{'field': None, 'abs': 0.1, 'rel': 0}] [] True 27 1\n"
            "14 14 Temperature 850 hPa K 2 12\n"
            "0.5 2 3 2 0 1\n"
            "differ: a.MULwrk and b.MULwrk: 1 of 27 records; tolerance abs=0.1\n"
            "record 14, Temperature, 850 hPa: 2 of 12 points differ, largest 0.5 K at (2, 3), relative"
            " 0.00179533 at (2, 3); missing in A only 0, in B only 1\n");
}

}  // namespace
}  // namespace i2m::inspect::testing
