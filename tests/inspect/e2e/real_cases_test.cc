// The content checks on real conversions: both GFS samples over the windows
// 20N-60N 30W-40E and 40S-10N 85W-30W and over the whole globe, converted by
// the real grib2input and Input2ModelData.
//
// The balance of wind and height: the real cases have their levels judged and
// pass; a level's winds scaled, swapped or turned, or its heights tilted, fail
// with that level named and no other line. The saturation check: the same
// cases delivered with their humidity relative to ice in the cold, as ECMWF
// gives it, pass; 10 % more humid in the cold, they fail.
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "format/chain_names.h"
#include "format/constants.h"
#include "format/grid_description.h"
#include "format/input_records.h"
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

constexpr int kNz = 25;  // the levels every field of the samples has

struct RealCase {
  std::string name;
  bool regional = false;
  std::string work, grid;  // the bytes of the pair
};

// The 3D records of a work file, level k (from 1, 1000 hPa) of field f (0 = uw).
std::size_t record_of(int f, int k) { return static_cast<std::size_t>(f * kNz + k - 1); }
constexpr int k500 = 13, k250 = 18, k100 = 21;

// The records of the input field file, each a span of its values in host
// order; `edit` changes them before the converter reads the file.
using InputEdit = std::function<void(std::vector<std::span<float>>& records)>;

void edit_input(const std::string& path, const InputEdit& edit) {
  std::string b = read_file(path);
  auto* bytes = reinterpret_cast<unsigned char*>(b.data());
  std::vector<std::span<float>> records;
  std::vector<std::vector<float>> values;
  for (std::size_t at = 0; at < b.size(); at += 8 + load_be32(bytes + at)) {
    values.emplace_back(load_be32(bytes + at) / 4);
    std::copy_n(bytes + at + 4, 4 * values.back().size(),
                reinterpret_cast<unsigned char*>(values.back().data()));
    load_be_floats_in_place(values.back().data(), values.back().size());
  }
  for (std::vector<float>& v : values) records.emplace_back(v);
  edit(records);
  std::size_t at = 0;
  for (const std::vector<float>& v : values) {
    store_be_floats(bytes + at + 4, v.data(), v.size());
    at += 8 + 4 * v.size();
  }
  write_file(path, b);
}

// The index of the first record of `field` in the input field file.
std::size_t first_input_record(InputField field) {
  std::size_t n = 0;
  for (const InputGroup& g : kInputGroups) {
    if (g.field == field) return n;
    n += static_cast<std::size_t>(records_in(g, kNz));
  }
  return n;
}

// A case of `sample` cut to `window` (the whole grid when empty), converted
// in a folder of the working directory that is removed afterwards.
RealCase converted(const char* sample, const char* window, const InputEdit& edit = {}) {
  RealCase c;
  c.name = std::string(sample) + (*window ? std::string(" window ") + window : " the whole globe");
  c.regional = *window != 0;
  std::vector<std::string> args = {"--quiet",  "--table", "gfs",
                                   "--output", "case",    std::string(I2M_GRIB_SAMPLES) + "/" + sample};
  if (*window) args.insert(args.begin(), {"--window", window});
  const RunResult fe = run_binary(GRIB2INPUT_BIN, "", args);
  EXPECT_EQ(fe.status, 0) << fe.err;
  fs::current_path("case");
  for (const auto& e : fs::directory_iterator("."))
    if (edit && e.path().extension() == ".bin") edit_input(e.path().string(), edit);
  const RunResult conv = run_binary(i2m::testing::converter_path(), read_file(kStandardInputFileName));
  EXPECT_EQ(conv.status, 0) << conv.err;
  for (const auto& e : fs::directory_iterator(".")) {
    if (e.path().extension() == ".MULwrk") c.work = read_file(e.path().string());
    if (e.path().extension() == ".gdsinfo") c.grid = read_file(e.path().string());
  }
  fs::current_path("..");
  fs::remove_all("case");
  return c;
}

constexpr const char* kSamples[] = {"gfs.grb", "gfs.t12z.pgrbf120.2p5deg.grib2"};
constexpr const char* kWindows[] = {"20,60,-30,40", "-40,10,-85,-30", ""};

bool samples_installed() {
  for (const char* s : kSamples)
    if (!fs::exists(std::string(I2M_GRIB_SAMPLES) + "/" + s)) return false;
  return true;
}

// The six real cases, converted once for every test of the suite.
class RealCases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!samples_installed()) return;
    ScopedTempDir dir;
    for (const char* sample : kSamples)
      for (const char* window : kWindows) cases_.push_back(converted(sample, window));
  }

  void SetUp() override {
    if (!samples_installed()) GTEST_SKIP() << "python-grib-doc sample files not installed";
  }

  static std::vector<RealCase> cases_;
};

std::vector<RealCase> RealCases::cases_;

std::vector<float> records_of(const std::string& work) {
  std::vector<float> v(work.size() / 4);
  load_le_floats(v.data(), reinterpret_cast<const unsigned char*>(work.data()), v.size());
  return v;
}

std::string bytes_of(const std::vector<float>& v) {
  std::string b(4 * v.size(), '\0');
  store_le_floats(reinterpret_cast<unsigned char*>(b.data()), v.data(), v.size());
  return b;
}

// `inspect_work_file ARGS w.MULwrk` on the case, its records changed by `spoil`.
// The records, one span each, and the number of points in a row.
using Spoil = std::function<void(std::vector<std::span<float>>& records, std::size_t nx)>;

RunResult inspected(const RealCase& c, const Spoil& spoil, const std::vector<std::string>& args) {
  std::vector<float> values = records_of(c.work);
  const std::size_t n = values.size() / (5 * kNz + 12);
  std::vector<std::span<float>> records;
  for (std::size_t r = 0; r < 5 * kNz + 12; ++r) records.emplace_back(values.data() + r * n, n);
  if (spoil) spoil(records, static_cast<std::size_t>(parse_gdsinfo(c.grid, "w.MULwrk.gdsinfo").nx()));
  write_file("w.MULwrk", bytes_of(values));
  write_file("w.MULwrk.gdsinfo", c.grid);
  std::vector<std::string> all = args;
  all.push_back("w.MULwrk");
  return run_binary(INSPECT_BINARY, "", all);
}

// Every real case has most of its levels judged, and passes.
TEST_F(RealCases, BalanceIsJudgedAndHolds) {
  if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " not installed";
  for (const RealCase& c : cases_) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const RunResult r = inspected(c, {}, {"--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const RunResult py = python_on_json(
        r.out,
        "for name in ('geostrophic speed', 'geostrophic angle'):\n"
        "    c = [x for x in d['checks'] if x['check'] == name]\n"
        "    print(name, len(c), all(x['passed'] for x in c), all(x['worst'] is not None for x in c))\n");
    ASSERT_EQ(py.status, 0) << py.err;
    // Of the 22 levels from 850 hPa up the two northern windows have 19 or 20
    // judged, the southern windows, with only 20S to 40S, 11 and 13.
    const std::vector<std::string> lines = lines_of(py.out);
    ASSERT_EQ(lines.size(), 2u) << py.out;
    for (const std::string& l : lines) {
      std::istringstream in(l);
      std::string check, what, passed, measured;
      int judged = 0;
      in >> check >> what >> judged >> passed >> measured;
      EXPECT_GE(judged, 10) << l;
      EXPECT_EQ(passed + " " + measured, "True True") << l;
    }
  }
}

void scale(std::span<float> record, float by) {
  for (float& v : record) v *= by;
}

TEST_F(RealCases, UnbalancedLevelsFailWithTheLevelNamed) {
  const std::string speed = "geostrophic speed: record ", angle = "geostrophic angle: record ";
  const struct {
    const char* what;
    bool regional_only;
    Spoil spoil;
    std::vector<std::string> starts;  // of every line
  } cases[] = {
      {"250 hPa winds 1.3 times as strong",
       false,
       [](auto& r, std::size_t) { scale(r[record_of(0, k250)], 1.3f), scale(r[record_of(1, k250)], 1.3f); },
       {speed + "18, Zonal wind, 250 hPa: median wind speed "}},
      {"500 hPa winds 1.5 times as strong",
       false,
       [](auto& r, std::size_t) { scale(r[record_of(0, k500)], 1.5f), scale(r[record_of(1, k500)], 1.5f); },
       {speed + "13, Zonal wind, 500 hPa: median wind speed "}},
      {"500 hPa winds 0.6 times as strong",
       false,
       [](auto& r, std::size_t) { scale(r[record_of(0, k500)], 0.6f), scale(r[record_of(1, k500)], 0.6f); },
       {speed + "13, Zonal wind, 500 hPa: median wind speed "}},
      {"u and v swapped at 500 hPa",
       false,
       [](auto& r, std::size_t) {
         std::swap_ranges(r[record_of(0, k500)].begin(), r[record_of(0, k500)].end(),
                          r[record_of(1, k500)].begin());
       },
       {angle + "13, Zonal wind, 500 hPa: median angle "}},
      {"v of the wrong sign at 250 hPa",
       false,
       [](auto& r, std::size_t) { scale(r[record_of(1, k250)], -1.0f); },
       {angle + "18, Zonal wind, 250 hPa: median angle "}},
      // 200 m up in the north, 200 m down in the south: the layers around
      // 100 hPa are 2.3 to 2.7 km thick, and no thickness check minds.
      {"100 hPa heights tilted from south to north",
       true,
       [](auto& r, std::size_t nx) {
         std::span<float> ht = r[record_of(2, k100)];
         const std::size_t ny = ht.size() / nx;
         for (std::size_t j = 0; j < ny; ++j)
           for (std::size_t i = 0; i < nx; ++i)
             ht[j * nx + i] += 400.0f * (static_cast<float>(j) / static_cast<float>(ny - 1) - 0.5f);
       },
       {speed + "21, Zonal wind, 100 hPa: median wind speed "}},
  };
  for (const RealCase& real : cases_) {
    for (const auto& c : cases) {
      if (c.regional_only && !real.regional) continue;
      SCOPED_TRACE(real.name + ": " + c.what);
      ScopedTempDir dir;
      const RunResult r = inspected(real, c.spoil, {"--check"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "");
      const std::vector<std::string> lines = lines_of(r.out);
      EXPECT_EQ(lines.size(), c.starts.size()) << r.out;
      for (std::size_t n = 0; n < std::min(lines.size(), c.starts.size()); ++n)
        EXPECT_TRUE(lines[n].starts_with(c.starts[n])) << lines[n];
    }
  }
}

// Saturation pressures over water and over ice at c degrees Celsius, hPa, as
// ECMWF's model reckons them (Tetens' formula with Buck's and Alduchov's
// constants).
double water_pressure(double c) { return 6.1121 * std::exp(17.502 * c / (c + 240.97)); }
double ice_pressure(double c) { return 6.1121 * std::exp(22.587 * c / (c + 273.86)); }

// Relative humidity `rh` over water at t kelvin as ECMWF gives it: over ice
// below 250.16 K, over water from 273.16 K, over a mix of the two between,
// the share of water growing with the square of the distance from 250.16 K.
double ecmwf_humidity(double rh, double t) {
  const double c = t - 273.16;
  if (c >= 0) return rh;
  const double water = c > -23 ? std::pow((c + 23) / 23, 2) : 0.0;
  return rh * water_pressure(c) / (water * water_pressure(c) + (1 - water) * ice_pressure(c));
}

// GFS gives relative humidity over water, up to 100 %; the same air in
// ECMWF's terms reaches 147 % at -40 C, 170 % at -60 C. The converter takes
// either as a humidity over water.
TEST_F(RealCases, HumidityRelativeToIceInTheColdPassesTheSaturationCheck) {
  for (const double wetter : {1.0, 1.1}) {
    for (const char* sample : kSamples) {
      for (const char* window : kWindows) {
        ScopedTempDir dir;
        const RealCase c = converted(sample, window, [wetter](std::vector<std::span<float>>& r) {
          const std::size_t tp = first_input_record(InputField::kTp),
                            rh = first_input_record(InputField::kRh);
          for (std::size_t k = 0; k < kNz; ++k) {
            for (std::size_t n = 0; n < r[rh + k].size(); ++n) {
              float& h = r[rh + k][n];
              const double t = r[tp + k][n];
              if (h == kUpstreamFlag || t == kUpstreamFlag) continue;
              h = static_cast<float>(ecmwf_humidity(h, t) * (t < 273.16 ? wetter : 1.0));
            }
          }
        });
        SCOPED_TRACE(c.name + (wetter > 1 ? ", 10 % wetter in the cold" : ""));
        const RunResult r = inspected(c, {}, {"--check"});
        EXPECT_EQ(r.err, "");
        if (wetter == 1.0) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.out, "");
        } else {
          EXPECT_EQ(r.status, 1);
          for (const std::string& l : lines_of(r.out)) EXPECT_TRUE(l.starts_with("saturation: record ")) << l;
        }
      }
    }
  }
}

}  // namespace
}  // namespace i2m::inspect::testing
