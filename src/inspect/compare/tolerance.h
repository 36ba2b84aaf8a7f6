// How far two values of the same point may differ and still count as the
// same, for the whole file or for one field.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/work_records.h"

namespace i2m::inspect {

// The short names of the work file's fields, the viewer's variable names: the
// five 3D fields in record order, then the twelve surface slots.
inline constexpr std::array<std::string_view, kFields3d + kSlots> kFieldNames{
    "uw",     "vw",     "ht",     "qnew2",  "tp",     "lsm",    "mslp",   "psfc",  "topo",
    "soilt1", "soilm1", "soilt2", "soilm2", "soilt3", "soilm3", "soilt4", "soilm4"};

struct Tolerance {
  double abs = 0;  // |a - b| up to this is the same
  double rel = 0;  // |a - b| up to this times the larger of |a| and |b| is the same
  bool exact() const { return abs == 0 && rel == 0; }
};

// The tolerances of a comparison: one for the whole file, and one per field
// that replaces it for that field's records.
class Tolerances {
 public:
  // Adds one --tolerance value: "abs=X", "rel=Y", or either after "FIELD:".
  // Throws UsageError for anything else.
  void add(std::string_view limit);

  // Of field n of kFieldNames.
  const Tolerance& of(std::size_t field) const;

  // The text of every tolerance given, "exact" when none was.
  std::string text() const;

  struct Entry {
    std::string field;  // empty for the whole file
    Tolerance tolerance;
  };
  // The whole file's first, then the fields in kFieldNames order; only those
  // given.
  std::vector<Entry> entries() const;

 private:
  std::optional<Tolerance> all_;
  std::array<std::optional<Tolerance>, kFieldNames.size()> field_;
};

// Whether a and b, neither NaN nor -99999.0, count as the same.
inline bool within(const Tolerance& t, float a, float b) {
  const double d = std::abs(static_cast<double>(a) - static_cast<double>(b));
  return d <= t.abs ||
         d <= t.rel * std::max(std::abs(static_cast<double>(a)), std::abs(static_cast<double>(b)));
}

}  // namespace i2m::inspect
