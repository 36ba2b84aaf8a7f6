// inspect_work_file on real conversions of the GFS samples: every real case
// passes its checks without a word, each broken but convertible input, made
// from a real case, fails with the check that names its fault, and --compare
// tells real pairs apart.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "format/chain_names.h"
#include "grib2input/e2e/e2e_support.h"
#include "support/lines.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using namespace testing;
using i2m::testing::lines_of;
using i2m::testing::read_file;
using i2m::testing::ScopedTempDir;
using i2m::testing::write_file;

constexpr int kNz = 25;  // the levels every field of the samples has
const char* const kWork = "fields_2011101100.bin.MULwrk";

// A case of `sample` in directory `dir`, cut to `window` unless it is empty.
void make_case(const std::string& sample, const std::string& window, const std::string& dir) {
  std::vector<std::string> args = {"-t", std::string(I2M_TABLE_DIR) + "/gfs.table", "-o", dir, sample};
  if (!window.empty()) args.insert(args.begin(), {"-w", window});
  RunResult fe = run(GRIB2INPUT_BIN, args);
  ASSERT_EQ(fe.status, 0) << fe.err;
}

// Converts the case in `dir`; returns the work file's name in it.
std::string convert(const std::string& dir) {
  RunResult conv = run(INPUT2MODELDATA_BIN, {}, dir, kStandardInputFileName);
  EXPECT_EQ(conv.status, 0) << conv.out << conv.err;
  std::string work;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".MULwrk") work = e.path().filename().string();
  return work;
}

RunResult convert_and_check(const std::string& dir) {
  const std::string work = convert(dir);
  return run(INSPECT_WORK_FILE_BIN, {"--check", work}, dir);
}

TEST(Plausibility, RealCasesPassWithoutWarning) {
  for (const char* name : {"gfs.grb", "gfs.t12z.pgrbf120.2p5deg.grib2"}) {
    auto path = sample(name);
    if (!path) GTEST_SKIP() << "python-grib-doc sample files not installed";
    for (const char* window : {"20,60,-30,40", "-40,10,-85,-30", ""}) {
      SCOPED_TRACE(std::string(name) + " window " + (*window ? window : "the whole globe"));
      ScopedTempDir tmp;
      make_case(*path, window, "case");
      RunResult check = convert_and_check("case");
      EXPECT_EQ(check.status, 0);
      EXPECT_EQ(check.out, "");
      EXPECT_EQ(check.err, "");
    }
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& l : lines) r += l + "\n";
  return r;
}

// The control file line by line: 1 holds nx ny nz, 9 on the levels.
void edit_control(const std::function<void(std::vector<std::string>&)>& edit) {
  const std::string control = std::string("case/") + kControlFileName;
  std::vector<std::string> lines = lines_of(read_file(control));
  edit(lines);
  write_file(control, joined(lines));
}

// The records of the big-endian framed input field file, record 0 first,
// changed by `edit` and written back.
void edit_fields(const std::function<void(std::vector<std::vector<float>>&)>& edit,
                 const std::string& dir = "case") {
  std::string path;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".bin") path = e.path().string();
  std::string b = read_file(path);
  auto word = [&](std::size_t at) {
    uint32_t w = 0;
    for (std::size_t n = 0; n < 4; ++n) w = w << 8 | static_cast<unsigned char>(b[at + n]);
    return w;
  };
  std::vector<std::vector<float>> records;
  for (std::size_t at = 0; at < b.size(); at += 8 + word(at)) {
    records.emplace_back();
    for (std::size_t n = at + 4; n < at + 4 + word(at); n += 4)
      records.back().push_back(std::bit_cast<float>(word(n)));
  }
  edit(records);
  std::size_t at = 0;
  for (const std::vector<float>& r : records) {
    for (std::size_t n = 0; n < r.size(); ++n) {
      const uint32_t w = std::bit_cast<uint32_t>(r[n]);
      for (std::size_t k = 0; k < 4; ++k) b[at + 4 + 4 * n + k] = static_cast<char>(w >> (24 - 8 * k));
    }
    at += 8 + 4 * r.size();
  }
  write_file(path, b);
}

// Record r (from 0) of the input field file, value by value.
void edit_records(const std::function<void(std::size_t r, float& v)>& edit) {
  edit_fields([&](std::vector<std::vector<float>>& records) {
    for (std::size_t r = 0; r < records.size(); ++r)
      for (float& v : records[r]) edit(r, v);
  });
}

// Input records (from 0) of field blocks: heights, temperatures, humidities.
bool height_record(std::size_t r) { return r >= 2 * kNz + 3 && r < 3 * kNz + 3; }
bool temperature_record(std::size_t r) { return r >= 3 * kNz + 4 && r < 4 * kNz + 4; }
bool humidity_record(std::size_t r) { return r >= 4 * kNz + 4 && r < 5 * kNz + 4; }

// The input record of level k (from 1, 1000 hPa) of the winds, heights,
// temperatures and humidities.
constexpr std::size_t kUw = 3, kVw = kNz + 3, kHt = 2 * kNz + 3, kTp = 3 * kNz + 4, kRh = 4 * kNz + 4;
std::size_t level_record(std::size_t block, int k) { return block + static_cast<std::size_t>(k - 1); }

// The levels of the samples, from 1 at the bottom.
constexpr int k850 = 6, k700 = 9, k500 = 13, k400 = 15, k250 = 18;

TEST(Plausibility, BrokenInputsFailWithTheirCheckNamed) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string first;  // the start of the first line
  } cases[] = {
      {"control file one level short",
       [] {
         edit_control([](auto& l) {
           l[1].replace(l[1].find(" 25"), 3, " 24");
           l.erase(l.begin() + 9 + 24);
         });
       },
       "missing: record 73, Specific humidity, 1000 hPa: 493 of 493 points"},
      {"levels listed top first",
       [] { edit_control([](auto& l) { std::reverse(l.begin() + 9, l.begin() + 9 + kNz); }); },
       "levels: level pressures: 24 of 24 levels"},
      {"nx one short", [] { edit_control([](auto& l) { l[1].replace(0, 2, "28"); }); },
       "grid: last grid point: kgds(8) = 40000 is not kgds(5) + (nx - 1) * kgds(9) = 37500"},
      {"ny one short", [] { edit_control([](auto& l) { l[1].replace(3, 2, "16"); }); },
       "grid: last grid point: kgds(7) = 60000 is not kgds(4) + (ny - 1) * kgds(10) = 57500"},
      {"temperature in degrees Celsius",
       [] { edit_records([](std::size_t r, float& v) { v = temperature_record(r) ? v - 273.15f : v; }); },
       "range: record 101, Temperature, 1000 hPa: 493 of 493 points"},
      {"heights as geopotential",
       [] { edit_records([](std::size_t r, float& v) { v = height_record(r) ? v * 9.80665f : v; }); },
       "range: record 51, Geopotential height, 1000 hPa: 292 of 493 points"},
      {"relative humidity in percent",
       [] { edit_records([](std::size_t r, float& v) { v = humidity_record(r) ? v * 100.0f : v; }); },
       "range: record 76, Specific humidity, 1000 hPa: 493 of 493 points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tmp;
    make_case(*gfs, "20,60,-30,40", "case");
    c.spoil();
    RunResult check = convert_and_check("case");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.substr(0, c.first.size()), c.first) << check.out;
  }
}

// A whole level a little wrong, as a wrong table line or a mislabelled level
// makes it, on every window of both samples: the checks of the level name it.
TEST(Plausibility, LevelWideFaultsFailWithTheirLevelNamed) {
  const auto scale = [](std::vector<float>& record, float by) {
    for (float& v : record) v *= by;
  };
  const struct {
    const char* what;
    std::function<void(std::vector<std::vector<float>>&)> spoil;
    std::vector<std::string> starts;  // of lines that must be among the failures
  } cases[] = {
      {"500 hPa temperatures from 400 hPa",
       [](auto& r) { r[level_record(kTp, k500)] = r[level_record(kTp, k400)]; },
       {"thickness median: record 63, Geopotential height, 550 to 500 hPa:",
        "thickness median: record 64, Geopotential height, 500 to 450 hPa:",
        "lapse: record 113, Temperature, 550 to 500 hPa:"}},
      {"700 hPa temperatures 3 % high",
       [&](auto& r) { scale(r[level_record(kTp, k700)], 1.03f); },
       {"lapse: record 109, Temperature, 750 to 700 hPa:",
        "lapse: record 110, Temperature, 700 to 650 hPa:"}},
      {"850 hPa heights 3 % high",
       [&](auto& r) { scale(r[level_record(kHt, k850)], 1.03f); },
       {"thickness median: record 56, Geopotential height, 900 to 850 hPa:",
        "height step: record 56, Geopotential height, 850 hPa:"}},
      {"850 hPa winds from 250 hPa",
       [](auto& r) {
         r[level_record(kUw, k850)] = r[level_record(kUw, k250)];
         r[level_record(kVw, k850)] = r[level_record(kVw, k250)];
       },
       {"wind speed: record 6, Zonal wind, 850 hPa:"}},
      {"500 hPa relative humidity 20 % high",
       [&](auto& r) { scale(r[level_record(kRh, k500)], 1.2f); },
       {"saturation: record 88, Specific humidity, 500 hPa:"}},
  };
  for (const char* name : {"gfs.grb", "gfs.t12z.pgrbf120.2p5deg.grib2"}) {
    auto path = sample(name);
    if (!path) GTEST_SKIP() << "python-grib-doc sample files not installed";
    for (const char* window : {"20,60,-30,40", "-40,10,-85,-30", ""}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name) + " window " + (*window ? window : "the whole globe") + ": " + c.what);
        ScopedTempDir tmp;
        make_case(*path, window, "case");
        edit_fields(c.spoil);
        RunResult check = convert_and_check("case");
        EXPECT_EQ(check.status, 1);
        const std::vector<std::string> lines = lines_of(check.out);
        for (const std::string& start : c.starts) {
          EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                  [&](const std::string& l) { return l.starts_with(start); }))
              << start << " is not among\n"
              << check.out;
        }
      }
    }
  }
}

TEST(Plausibility, PointsMissingUpstreamAreCountedNotFailed) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  make_case(*gfs, "20,60,-30,40", "case");
  // The first 40 points of the 850 hPa heights carry the upstream flag.
  int flagged = 0;
  edit_records([&](std::size_t r, float& v) {
    if (r == 2 * kNz + 3 + 5 && flagged++ < 40) v = std::bit_cast<float>(uint32_t{0x6258d19a});
  });
  RunResult check = convert_and_check("case");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err,
            std::string("inspect_work_file: warning: ") + kWork +
                ": record 56 (Geopotential height, 850 hPa): 40 of 493 points missing (-99999.0)\n");
}

// Pairs of real conversions: the same input twice, a rerun with ten
// temperatures nudged, the two samples, two windows.
TEST(Plausibility, ComparePairsOfRealConversions) {
  auto gfs = sample("gfs.grb"), gfs2 = sample("gfs.t12z.pgrbf120.2p5deg.grib2");
  if (!gfs || !gfs2) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  make_case(*gfs, "20,60,-30,40", "a");
  make_case(*gfs, "20,60,-30,40", "same");
  make_case(*gfs, "20,60,-30,40", "nudged");
  edit_fields(
      [](auto& r) {
        for (std::size_t n = 0; n < 10; ++n) r[level_record(kTp, k500)][n] += 0.01f;
      },
      "nudged");
  make_case(*gfs2, "20,60,-30,40", "other");
  make_case(*gfs, "-40,10,-85,-30", "south");
  std::map<std::string, std::string> work;
  for (const char* dir : {"a", "same", "nudged", "other", "south"})
    work[dir] = std::string(dir) + "/" + convert(dir);
  const std::string a = work["a"];
  const struct {
    const char* b;
    std::vector<std::string> options;
    int status;
    std::string out;  // the whole answer, or its first line
  } cases[] = {
      {"same", {}, 0, "same: " + a + " and " + work["same"] + ", 137 records; tolerance exact\n"},
      {"nudged",
       {},
       1,
       "differ: " + a + " and " + work["nudged"] +
           ": 2 of 137 records; tolerance exact\n"
           "record 88, Specific humidity, 500 hPa: 9 of 493 points differ, largest 3.6339e-07 kg/kg at (1, "
           "17),"
           " relative 0.000854078 at (5, 17); missing in A only 0, in B only 0\n"
           "record 113, Temperature, 500 hPa: 10 of 493 points differ, largest 0.00999451 K at (1, 17), "
           "relative"
           " 3.92696e-05 at (10, 17); missing in A only 0, in B only 0\n"},
      {"nudged",
       {"--tolerance=tp:abs=0.01", "--tolerance=qnew2:rel=1e-3"},
       0,
       "same: " + a + " and " + work["nudged"] + ", 137 records; tolerance qnew2:rel=0.001 tp:abs=0.01\n"},
      // Another forecast on the same grid: all but the land-sea mask and the topography.
      {"other", {}, 1, "differ: " + a + " and " + work["other"] + ": 135 of 137 records; tolerance exact\n"},
      {"south",
       {},
       1,
       "differ: " + a + " and " + work["south"] + ": grid, values not compared; tolerance exact\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.b) + " " + std::to_string(c.options.size()));
    std::vector<std::string> args = {"--compare", a, work[c.b]};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = run(INSPECT_WORK_FILE_BIN, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    if (c.out.find('\n') + 1 == c.out.size() && c.status == 1) {
      EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.out);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

}  // namespace
}  // namespace i2m::grib
