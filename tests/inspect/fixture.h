// A small work file and its grid description file with known values, written
// in the formats the converter writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace i2m::inspect::testing {

struct Fixture {
  int32_t nx = 0, ny = 0, nz = 0;
  std::vector<float> pr;           // hPa, level 1 first
  std::array<int32_t, 12> kgds{};  // the values on the twelve kgds lines
  std::vector<float> records;      // all 5·nz + 12 records, record 1 first

  // Record r (from 1) at grid point (i, j).
  float& at(int64_t r, int32_t i, int32_t j) {
    return records[static_cast<std::size_t>(((r - 1) * ny + (j - 1)) * nx + (i - 1))];
  }
};

// Every point of record r (from 1) replaced by what `change` makes of it.
void each_point(Fixture& f, int64_t r, const std::function<float(float)>& change);

// 4 x 3 points on 1000, 850 and 500 hPa over 10N-12N, 20W-17W, every value
// plausible.
Fixture clean_fixture();

// The same with -99999.0, NaN and empty soil cells in known places (see
// fixture.cc).
Fixture synthetic_fixture();

// nx x ny points from lat1 northward by dlat, 20W eastward by 5 degrees (both
// in millidegrees), on the three levels of clean_fixture, every value
// plausible: heights that fall northward and rise eastward at a constant rate
// per degree, and from 20 degrees of latitude on winds exactly geostrophic.
Fixture balanced_fixture(int32_t nx, int32_t ny, int32_t lat1, int32_t dlat);

std::string gdsinfo_text(const Fixture& f);

// The records as little-endian bytes.
std::string work_bytes(const Fixture& f);

// Writes <work> and <work>.gdsinfo.
void write_fixture(const Fixture& f, const std::string& work);

}  // namespace i2m::inspect::testing
