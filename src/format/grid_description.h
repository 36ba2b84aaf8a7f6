// The grid description file beside each work file: a text file of
// list-directed lines giving the levels, the grid and the record labels.
// Its writer and its parser, side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/work_records.h"

namespace i2m {

// The unpacked GRIB edition 1 section of the grid: element n at n - 1.
using Kgds = std::array<int32_t, 20>;

// Lines that hold neither a level nor a record label.
inline constexpr int kGridDescriptionFixedLines = 38;

// The file's text for nz levels whose pressures (hPa, bottom first) are `pr`;
// `pr` is empty when nz < 1.
std::string grid_description_text(int32_t nz, std::span<const float> pr, const Kgds& kgds);

struct FieldLabel {
  std::string name;  // as written, without the blanks that pad it to 26 columns
  std::string unit;  // the text inside the parentheses, trimmed; empty for "( )"
};

// The file as read back: the levels, the grid (kgds) and the field labels.
struct GridInfo {
  std::vector<float> pa;                     // level pressures in Pa, k = 1 (bottom) first
  std::array<int32_t, 21> kgds{};            // kgds[n] is element n; 12 to 19 are never written
  std::array<FieldLabel, kFields3d> fields;  // uw, vw, ht, qnew2, tp
  std::array<FieldLabel, kSlots> slots;      // surface slots 1 to 12

  int32_t nx() const { return kgds[2]; }
  int32_t ny() const { return kgds[3]; }
  int32_t nz() const { return static_cast<int32_t>(pa.size()); }
};

// Parses the text of a grid description file, every line checked against the
// layout the writer above produces. Throws LayoutError naming `path`, the line
// and what was expected there.
GridInfo parse_gdsinfo(std::string_view text, const std::string& path);

}  // namespace i2m
