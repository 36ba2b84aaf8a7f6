// The control file InputModelInf.txt and the date file adate.txt, which the
// converter reads from its working directory: list-directed text, one value
// a line. The control file gives the label, the grid and the levels; of the
// date file only the first value's first characters are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/listin.h"

namespace i2m {

// Bytes of the first line that make the label.
inline constexpr std::size_t kLabelWidth = 20;
// Characters of the date that the converter takes.
inline constexpr std::size_t kDateWidth = 8;

// Everything before the levels, in file order.
struct ControlHead {
  std::string label;                               // kLabelWidth characters, blank-filled, when read
  int32_t nx = 0;                                  // points along a row (i)
  int32_t ny = 0;                                  // rows (j), j = 1 the southern row
  int32_t nz = 0;                                  // pressure levels (k), k = 1 the lowest
  int32_t gridtype = 0;                            // 0: latitude/longitude
  int32_t lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;  // points (1, 1) and (nx, ny), millidegrees
  int32_t dlon = 0, dlat = 0;                      // millidegrees
};

// The control file's text: every value alone on its line, the levels (hPa,
// bottom up) to nine significant digits, which read back as the same float.
std::string control_text(const ControlHead& h, const std::vector<float>& levels);

// The same values for a reader of the file as well: each padded to 15
// columns and followed by what it is, the levels in their shortest exact
// form.
std::string annotated_control_text(const ControlHead& h, const std::vector<float>& levels);

// Reads the control file in two steps, so that a caller can size its arrays
// from the head before the levels arrive. Faults throw ContentError or
// IoError naming `path`.
class ControlReader {
 public:
  ControlReader(int fd, std::string path) : list_(fd, std::move(path)) {}

  ControlHead read_head();

  // The nz levels into pr[0] … pr[nz − 1].
  void read_levels(float* pr, int32_t nz);

 private:
  ListReader list_;
};

// The date file's text for `date` (YYYYMMDDHH).
std::string date_text(std::string_view date);

// The date as the converter takes it: kDateWidth characters, blank-filled.
std::string read_date(int fd, std::string path);

}  // namespace i2m
