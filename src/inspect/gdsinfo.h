// The grid description file as the inspection tool reads it back: the levels,
// the grid (kgds) and the field labels, every line checked against the layout
// that the converter writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/work_records.h"

namespace i2m::inspect {

struct FieldLabel {
  std::string name;  // as written, without the blanks that pad it to 26 columns
  std::string unit;  // the text inside the parentheses, trimmed; empty for "( )"
};

struct GridInfo {
  std::vector<float> pa;              // level pressures in Pa, k = 1 (bottom) first
  std::array<int32_t, 21> kgds{};     // kgds[n] is element n; 12 to 19 are never written
  std::array<FieldLabel, kFields3d> fields;  // uw, vw, ht, qnew2, tp
  std::array<FieldLabel, kSlots> slots;      // surface slots 1 to 12

  int32_t nx() const { return kgds[2]; }
  int32_t ny() const { return kgds[3]; }
  int32_t nz() const { return static_cast<int32_t>(pa.size()); }
};

// Parses the text of a grid description file. Throws LayoutError naming `path`,
// the line and what was expected there.
GridInfo parse_gdsinfo(std::string_view text, const std::string& path);

// Reads and parses the file at `path`: IoError when it cannot be read.
GridInfo read_gdsinfo(const std::string& path);

}  // namespace i2m::inspect
