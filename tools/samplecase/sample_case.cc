#include "samplecase/sample_case.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "format/chain_names.h"
#include "format/input_records.h"
#include "format/input_writer.h"

namespace i2m {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kGravity = 9.80665f;        // m/s2
constexpr float kEarthRadius = 6371000.0f;  // m
constexpr float kOmega = 7.292115e-5f;      // rad/s
constexpr float kWesterly = 10.0f;          // m/s, the same at every level
// The span of the 36 x 28 grid that the sample runs on, millidegrees: its
// heights vary across it as much as a weather map's; a smaller grid holds a
// correspondingly smaller part of that, and so keeps the same winds.
constexpr float kFullSpanX = 17500.0f, kFullSpanY = 13500.0f;

constexpr float kStandardLevels[] = {1000, 975, 950, 925, 900, 850, 800, 750, 700, 650, 600, 550, 500,
                                     450,  400, 350, 300, 250, 200, 150, 100, 70,  50,  30,  20,  10};
constexpr int32_t kStandardCount = sizeof kStandardLevels / sizeof kStandardLevels[0];

// The first nz standard levels; beyond them, evenly spaced pressures between
// the last one and zero.
std::vector<float> pressure_levels(int32_t nz) {
  std::vector<float> p;
  for (int32_t k = 0; k < std::min(nz, kStandardCount); ++k) p.push_back(kStandardLevels[k]);
  const int32_t extra = nz - kStandardCount;
  for (int32_t m = 1; m <= extra; ++m)
    p.push_back(10.0f * static_cast<float>(extra + 1 - m) / static_cast<float>(extra + 1));
  return p;
}

// Height of a pressure surface in a standard atmosphere, m: troposphere,
// isothermal layer to 20 km, then warming by 1 K/km.
float standard_height(float p) {
  if (p >= 226.32f) return 44330.77f * (1.0f - std::pow(p / 1013.25f, 0.190263f));
  if (p >= 54.7489f) return 11000.0f + 6341.62f * std::log(226.32f / p);
  return 20000.0f + 216650.0f * (std::pow(p / 54.7489f, -0.0292712f) - 1.0f);
}

float standard_temperature(float z) {
  if (z < 11000.0f) return 288.15f - 0.0065f * z;
  if (z < 20000.0f) return 216.65f;
  return 216.65f + 0.001f * (z - 20000.0f);
}

// Specific humidity from relative humidity (fraction), temperature and pressure.
float specific_humidity(float rh, float t, float p) {
  const float es = 6.112f * std::exp(17.67f * (t - 273.15f) / (t - 29.65f));
  const float e = std::min(rh * es, 0.5f * p);
  return 0.622f * e / (p - 0.378f * e);
}

int32_t step(int32_t n, int32_t span) { return n > 1 ? std::clamp(span / (n - 1), 1, 500) : 500; }

void write_text(const std::string& path, std::string_view content) {
  UniqueFd fd = open_for_writing(path);
  write_all(fd.get(), content.data(), content.size(), path);
  close_checked(fd, path);
}

}  // namespace

SampleCase make_sample_case(int32_t nx, int32_t ny, int32_t nz) {
  SampleCase c;
  c.label = "Sample case";
  c.nx = nx;
  c.ny = ny;
  c.nz = nz;
  c.gridtype = 0;
  c.dlon = step(nx, 60000);
  c.dlat = step(ny, 40000);
  c.lat1 = 35000;
  c.lon1 = -10000;
  c.lat2 = c.lat1 + (ny - 1) * c.dlat;
  c.lon2 = c.lon1 + (nx - 1) * c.dlon;
  c.levels = pressure_levels(nz);

  const std::size_t nxy = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const std::size_t nlev = static_cast<std::size_t>(std::max(nz, 0));
  const std::size_t nq = static_cast<std::size_t>(std::max(nz - 5, 0));
  for (auto* f : {&c.topo, &c.lsm, &c.psfc, &c.mslp, &c.soilt12, &c.soilt34, &c.soilm12, &c.soilm34})
    f->resize(nxy);
  for (auto* f : {&c.uw, &c.vw, &c.ht, &c.tp, &c.rh}) f->resize(nxy * nlev);
  c.q.resize(nxy * nq);
  c.unused.resize(nxy * 5);

  // The winds are geostrophic, f u = -g dz/dY and f v = g dz/dX: a westerly
  // that the heights' fall toward the pole carries, the same at every level,
  // plus the wind of the height pattern, from the gradients of its formula
  // below over the metres that x and y span.
  const float reach = std::min(1.0f, std::max(static_cast<float>((nx - 1) * c.dlon) / kFullSpanX,
                                              static_cast<float>((ny - 1) * c.dlat) / kFullSpanY));
  const auto radians = [](float millidegrees) { return millidegrees / 1000.0f * kPi / 180.0f; };
  const float middle = radians(static_cast<float>(c.lat1) + 0.5f * static_cast<float>((ny - 1) * c.dlat));
  for (int32_t j = 1; j <= ny; ++j) {
    // x grows eastward, y northward, both 0 to 1 across the grid.
    const float y = ny > 1 ? static_cast<float>(j - 1) / static_cast<float>(ny - 1) : 0.5f;
    const float lat = radians(static_cast<float>(c.lat1 + (j - 1) * c.dlat));
    const float g_over_f = kGravity / (2.0f * kOmega * std::sin(lat));
    const float westerly_height =
        2.0f * kOmega * kEarthRadius * kWesterly / kGravity * (std::cos(lat) - std::cos(middle));
    const float span_x = kEarthRadius * std::cos(lat) * radians(static_cast<float>((nx - 1) * c.dlon));
    const float span_y = kEarthRadius * radians(static_cast<float>((ny - 1) * c.dlat));
    for (int32_t i = 1; i <= nx; ++i) {
      const float x = nx > 1 ? static_cast<float>(i - 1) / static_cast<float>(nx - 1) : 0.5f;
      const std::size_t n =
          static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i - 1);
      // An ocean to the west and an inland sea in the south-east.
      const bool land = x + 0.15f * std::sin(kTwoPi * y) > 0.35f && !(y < 0.2f && x > 0.6f);
      const float hill = std::sin(kPi * x) * std::sin(kPi * y);
      const float topo = land ? 50.0f + 1200.0f * hill * hill : 0.0f;
      const float mslp = 1013.25f + 8.0f * std::sin(kTwoPi * (0.8f * x + 0.5f * y)) - 4.0f * y;
      const float mslp_x = 8.0f * kTwoPi * 0.8f * std::cos(kTwoPi * (0.8f * x + 0.5f * y));
      const float mslp_y = 8.0f * kTwoPi * 0.5f * std::cos(kTwoPi * (0.8f * x + 0.5f * y)) - 4.0f;
      const float warmth = 5.0f - 10.0f * y + 1.5f * std::sin(kTwoPi * x);
      c.topo[n] = topo;
      c.lsm[n] = land ? 1.0f : 0.0f;
      c.mslp[n] = mslp;
      c.psfc[n] = mslp * std::pow(1.0f - 0.0065f * topo / 288.15f, 5.25588f);

      for (std::size_t k = 0; k < nlev; ++k) {
        const float p = c.levels[k];
        const float z = standard_height(p);
        const float low = std::max(0.0f, 1.0f - z / 12000.0f);  // 1 at the ground, 0 above 12 km
        const float fk = static_cast<float>(k);
        const float t = standard_temperature(z) + warmth * low;
        const float rh = 0.9f - 0.7f * (1.0f - low) + 0.1f * std::sin(kTwoPi * (x + y) + fk);
        const std::size_t at = k * nxy + n;
        c.ht[at] =
            z + reach * (8.0f * (mslp - 1013.25f) + 40.0f * (0.5f - y) * (1.0f - low)) + westerly_height;
        c.tp[at] = t;
        // A single row or column has no gradient across it.
        const float ht_x = nx > 1 ? reach * 8.0f * mslp_x / span_x : 0.0f;
        const float ht_y = ny > 1 ? reach * (8.0f * mslp_y - 40.0f * (1.0f - low)) / span_y : 0.0f;
        c.uw[at] = kWesterly - g_over_f * ht_y;
        c.vw[at] = g_over_f * ht_x;
        c.rh[at] = std::clamp(rh, 0.02f, 1.0f);
        if (k < nq) c.q[at] = specific_humidity(c.rh[at], t, p);
      }

      const float air = 288.15f - 0.0065f * topo + warmth;
      const float sea = 290.0f - 6.0f * y;
      c.soilt12[n] = land ? air + 1.0f : sea;
      c.soilt34[n] = land ? air + 3.0f : sea;
      c.soilm12[n] = land ? 0.25f + 0.15f * std::sin(kTwoPi * (x - y)) + 0.05f * y : 0.0f;
      c.soilm34[n] = land ? 0.3f + 0.1f * std::cos(kTwoPi * x) : 0.0f;
      for (std::size_t r = 0; r < 5; ++r) c.unused[r * nxy + n] = static_cast<float>(r + 1);
    }
  }
  return c;
}

std::string encode_field(const float* field, int32_t nx, int32_t ny) {
  const auto row = static_cast<std::size_t>(std::max(nx, 0));
  std::string s(4 * row * static_cast<std::size_t>(std::max(ny, 0)), '\0');
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  for (int32_t j = ny; j >= 1; --j, p += 4 * row)
    store_be_floats(p, field + static_cast<std::size_t>(j - 1) * row, row);
  return s;
}

std::vector<std::string> encode_records(const SampleCase& c) {
  const std::size_t nxy = static_cast<std::size_t>(c.nx) * static_cast<std::size_t>(c.ny);
  std::vector<std::string> records;
  const auto source = [&](InputField f) -> const std::vector<float>& {
    switch (f) {
      case InputField::kTopo: return c.topo;
      case InputField::kLsm: return c.lsm;
      case InputField::kPsfc: return c.psfc;
      case InputField::kUw: return c.uw;
      case InputField::kVw: return c.vw;
      case InputField::kHt: return c.ht;
      case InputField::kMslp: return c.mslp;
      case InputField::kTp: return c.tp;
      case InputField::kRh: return c.rh;
      case InputField::kQ: return c.q;
      case InputField::kUnused: return c.unused;
      case InputField::kSoilt1: return c.soilt12;
      case InputField::kSoilt4: return c.soilt34;
      case InputField::kSoilm1: return c.soilm12;
      case InputField::kSoilm4: return c.soilm34;
    }
    return c.unused;
  };
  for (const InputGroup& g : kInputGroups) {
    const std::vector<float>& f = source(g.field);
    const auto n = static_cast<std::size_t>(records_in(g, std::max(c.nz, 0)));
    for (std::size_t k = 0; k < n; ++k) records.push_back(encode_field(f.data() + k * nxy, c.nx, c.ny));
  }
  return records;
}

std::string encode_input_file(const SampleCase& c) { return frame_records(encode_records(c)); }

std::string control_file_text(const SampleCase& c) { return control_text(c, c.levels); }

void write_case(const SampleCase& c, const std::string& dir, const std::string& input_name) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw IoError(dir, "cannot create directory: " + ec.message());
  const std::string base = dir + "/";
  write_text(base + std::string(kControlFileName), control_file_text(c));
  write_text(base + std::string(kDateFileName), date_text("2024011512"));
  write_text(base + std::string(kStandardInputFileName), input_name + "\nsecond line, not used\n");
  write_text(base + input_name, encode_input_file(c));
}

}  // namespace i2m
