// Helpers for the tests that run the real programs on real GRIB files: a
// process runner, an independent ecCodes reader for the expected values and
// a reader of the big-endian input field file.
#pragma once

#include <eccodes.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"

namespace i2m::grib::testing {

using i2m::testing::RunResult;

// Runs `program` with `args` in directory `dir`, standard input from
// `stdin_path` (or /dev/null), and collects its output and exit status.
RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& dir = ".",
              const std::string& stdin_path = "/dev/null");

// The path of a sample file, or nothing when the samples are not installed.
std::optional<std::string> sample(const std::string& name);

// One decoded field, as ecCodes reads it; points a bitmap marks as missing
// hold `missing`.
struct GribField {
  std::vector<double> values;
  long ni = 0, nj = 0;
};
inline constexpr double kBitmapMissing = -1.0e30;

// Keys and the values they must have, as ecCodes prints them.
using Select = std::vector<std::pair<std::string, std::string>>;

// The field of the only message in `path` whose keys have the selected
// values. Fails the test when there is not exactly one.
GribField read_grib(const std::string& path, const Select& select);

// The regular latitude-longitude grid of a message a test writes, in
// degrees, one step both ways.
struct GridKeys {
  long ni = 0, nj = 0;
  double lat_first = 0, lat_last = 0, lon_first = 0, lon_last = 0, step = 0;
};

// Sets the grid keys of `h`; its rows run south to north when lat_first is
// the southernmost. Fails the test when ecCodes refuses one.
void set_grid(codes_handle* h, const GridKeys& g);

// A framed big-endian record file, one record per horizontal field.
class FieldFile {
 public:
  FieldFile(const std::string& path, std::size_t nx, std::size_t ny);
  std::size_t records() const { return records_; }
  // Record r (from 0), payload row m (from 0, the first row in the file is
  // the northernmost) and column n.
  float at(std::size_t r, std::size_t m, std::size_t n) const;

 private:
  std::string bytes_;
  std::size_t nx_, ny_, records_ = 0;
};

// Bit-for-bit equality of two floats, with both shown on failure.
::testing::AssertionResult same_bits(float got, float want);

}  // namespace i2m::grib::testing
