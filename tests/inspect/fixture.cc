#include "fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "format/chain_names.h"
#include "format/grid_description.h"
#include "support/temp_dir.h"

namespace i2m::inspect::testing {

namespace {

const float kBaseHeight[] = {100.0f, 1450.0f, 5600.0f};
const float kBaseTemperature[] = {290.0f, 280.0f, 255.0f};

// The grid of `nx` x `ny` points on 1000, 850 and 500 hPa, all records 0.
Fixture empty_fixture(int32_t nx, int32_t ny, std::array<int32_t, 12> kgds) {
  Fixture f;
  f.nx = nx, f.ny = ny, f.nz = 3;
  f.pr = {1000.0f, 850.0f, 500.0f};
  f.kgds = kgds;
  f.records.assign(static_cast<std::size_t>((5 * f.nz + 12) * f.nx * f.ny), 0.0f);
  return f;
}

// The surface stack at (i, j), the surface pressure `psfc` hPa.
void fill_surface(Fixture& f, int32_t i, int32_t j, float psfc) {
  const float fi = static_cast<float>(i), fj = static_cast<float>(j);
  const int64_t s0 = 5 * f.nz;
  const bool land = i <= 2;
  f.at(s0 + 1, i, j) = land ? 1.0f : 0.0f;
  f.at(s0 + 2, i, j) = 1010.0f + fi - fj;
  f.at(s0 + 3, i, j) = psfc;
  f.at(s0 + 4, i, j) = land ? 100.0f * fj : 0.0f;
  for (int layer = 1; layer <= 4; ++layer) {
    f.at(s0 + 3 + 2 * layer, i, j) = 280.0f + static_cast<float>(layer) + 0.5f * fi;
    f.at(s0 + 4 + 2 * layer, i, j) = 0.2f + 0.05f * static_cast<float>(layer);
  }
}

}  // namespace

void each_point(Fixture& f, int64_t r, const std::function<float(float)>& change) {
  for (int32_t j = 1; j <= f.ny; ++j)
    for (int32_t i = 1; i <= f.nx; ++i) f.at(r, i, j) = change(f.at(r, i, j));
}

Fixture clean_fixture() {
  Fixture f = empty_fixture(4, 3, {0, 4, 3, 10000, -20000, 128, 12000, -17000, 1000, 1000, 64, 255});
  for (int32_t j = 1; j <= f.ny; ++j) {
    for (int32_t i = 1; i <= f.nx; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      for (int32_t k = 1; k <= f.nz; ++k) {
        const float fk = static_cast<float>(k);
        f.at(k, i, j) = 10.0f * fk + fi + 0.25f * (fj - 1.0f);                // uw
        f.at(f.nz + k, i, j) = -2.0f * fk + 0.5f * fi - 0.25f * fj;           // vw
        f.at(2 * f.nz + k, i, j) = kBaseHeight[k - 1] + 10.0f * fi + fj;      // ht
        f.at(3 * f.nz + k, i, j) = 0.001f * (4.0f - fk) + 0.0001f * fi;       // qnew2
        f.at(4 * f.nz + k, i, j) = kBaseTemperature[k - 1] + 0.5f * fi - fj;  // tp
      }
      fill_surface(f, i, j, 1000.0f - 10.0f * fj);
    }
  }
  return f;
}

Fixture balanced_fixture(int32_t nx, int32_t ny, int32_t lat1, int32_t dlat) {
  constexpr int32_t lon1 = -20000, dlon = 5000;
  Fixture f = empty_fixture(
      nx, ny,
      {0, nx, ny, lat1, lon1, 128, lat1 + (ny - 1) * dlat, lon1 + (nx - 1) * dlon, dlon, dlat, 64, 255});
  // Heights fall northward by kFall and rise eastward by kRise, m per degree,
  // about the grid's middle.
  const double kFall[] = {20, 25, 40}, kRise[] = {5, 8, 12};
  const double g = 9.80665, omega = 7.292115e-5, metres_per_degree = 6371000.0 * std::numbers::pi / 180.0;
  const double lat_middle = (lat1 + (ny - 1) * dlat / 2.0) / 1000.0,
               lon_middle = (lon1 + (nx - 1) * dlon / 2.0) / 1000.0;
  for (int32_t j = 1; j <= f.ny; ++j) {
    const double lat = (lat1 + (j - 1) * dlat) / 1000.0;
    // Poleward of 20 degrees the winds are the geostrophic winds of the
    // heights; nearer the equator, those at 20 degrees.
    const double balanced = std::copysign(std::max(std::fabs(lat), 20.0), lat == 0 ? 1.0 : lat);
    const double coriolis = 2.0 * omega * std::sin(balanced * std::numbers::pi / 180.0);
    const double dx = metres_per_degree * std::cos(lat * std::numbers::pi / 180.0);
    for (int32_t i = 1; i <= f.nx; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      const double lon = (lon1 + (i - 1) * dlon) / 1000.0;
      for (int32_t k = 1; k <= f.nz; ++k) {
        const double a = kFall[k - 1], b = kRise[k - 1];
        f.at(k, i, j) = static_cast<float>(g * a / (coriolis * metres_per_degree));  // uw
        f.at(f.nz + k, i, j) = static_cast<float>(g * b / (coriolis * dx));          // vw
        f.at(2 * f.nz + k, i, j) =
            static_cast<float>(kBaseHeight[k - 1] - a * (lat - lat_middle) + b * (lon - lon_middle));  // ht
        f.at(3 * f.nz + k, i, j) = 0.0005f * static_cast<float>(4 - k) + 0.00002f * fi;  // qnew2
        f.at(4 * f.nz + k, i, j) = kBaseTemperature[k - 1] + 0.5f * fi - 0.5f * fj;      // tp
      }
      // 850 hPa lies more than 150 hPa above the ground, 1000 hPa less.
      fill_surface(f, i, j, 1012.0f - 0.5f * fj);
    }
  }
  return f;
}

Fixture synthetic_fixture() {
  Fixture f = clean_fixture();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The markers, each where one test looks for it.
  f.at(2, 3, 2) = -99999.0f;  // uw, 850 hPa
  for (int32_t j = 1; j <= f.ny; ++j)
    for (int32_t i = 1; i <= f.nx; ++i) f.at(2 * f.nz, i, j) = -99999.0f;  // vw, 500 hPa: all of it
  f.at(3 * f.nz + 1, 4, 1) = nan;                                          // qnew2, 1000 hPa
  f.at(3 * f.nz + 1, 4, 2) = -99999.0f;
  f.at(5 * f.nz, 1, 3) = nan;       // tp, 500 hPa
  f.at(5 * f.nz + 3, 2, 2) = nan;   // psfc
  f.at(5 * f.nz + 5, 4, 3) = 0.0f;  // soilt1
  f.at(5 * f.nz + 6, 3, 1) = 0.0f;  // soilm1
  f.at(5 * f.nz + 6, 4, 1) = 0.0f;
  f.at(5 * f.nz + 9, 1, 1) = -99999.0f;  // soilt3
  for (int32_t j = 1; j <= f.ny; ++j)
    for (int32_t i = 1; i <= f.nx; ++i) f.at(5 * f.nz + 12, i, j) = 0.0f;  // soilm4: empty
  return f;
}

std::string gdsinfo_text(const Fixture& f) {
  // The twelfth line carries element 20.
  Kgds g{};
  std::copy_n(f.kgds.begin(), 11, g.begin());
  g[19] = f.kgds[11];
  return grid_description_text(f.nz, f.pr, g);
}

std::string work_bytes(const Fixture& f) {
  std::string b(f.records.size() * 4, '\0');
  for (std::size_t n = 0; n < f.records.size(); ++n) {
    uint32_t v = std::bit_cast<uint32_t>(f.records[n]);
    for (int byte = 0; byte < 4; ++byte) b[4 * n + byte] = static_cast<char>((v >> (8 * byte)) & 0xFF);
  }
  return b;
}

void write_fixture(const Fixture& f, const std::string& work) {
  i2m::testing::write_file(work, work_bytes(f));
  i2m::testing::write_file(grid_description_name(work), gdsinfo_text(f));
}

}  // namespace i2m::inspect::testing
