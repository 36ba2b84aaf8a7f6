#include "inspect/checks/check_result.h"

#include <algorithm>

#include "inspect/text_format.h"

namespace i2m::inspect {

std::string_view check_name(Check c) {
  switch (c) {
    case Check::kGrid: return "grid";
    case Check::kLevels: return "levels";
    case Check::kNan: return "not-a-number";
    case Check::kMissing: return "missing";
    case Check::kRange: return "range";
    case Check::kHeightOrder: return "height order";
    case Check::kThickness: return "thickness";
    case Check::kSaturation: return "saturation";
    case Check::kThicknessMedian: return "thickness median";
    case Check::kLapse: return "lapse";
    case Check::kHeightStep: return "height step";
    case Check::kWindSpeed: return "wind speed";
    case Check::kGeostrophicSpeed: return "geostrophic speed";
    case Check::kGeostrophicAngle: return "geostrophic angle";
  }
  return "?";
}

std::string describe(const CheckResult& r) {
  std::string s(check_name(r.check));
  s += ": ";
  if (r.record > 0) s += "record " + std::to_string(r.record) + ", ";
  s += r.field;
  if (!r.level.empty()) s += ", " + r.level;
  s += ": ";
  if (!r.detail.empty()) return s + r.detail + "; limit " + r.limit;
  s += std::to_string(r.points) + " of " + std::to_string(r.of) + " " + r.counted;
  if (r.points == 0) return s + "; limit " + r.limit;
  // A missing point or a NaN is no worse than another: the first one is shown.
  if (r.check == Check::kMissing || r.check == Check::kNan) {
    s += ", the first";
  } else {
    s += ", worst " + format_value(static_cast<float>(r.worst.value_or(0.0)));
    if (!r.unit.empty()) s += " " + r.unit;
  }
  if (r.at) s += " at (" + std::to_string(r.at->i) + ", " + std::to_string(r.at->j) + ")";
  if (!r.where.empty()) s += " at " + r.where;
  return s + "; limit " + r.limit;
}

void sort_by_seriousness(std::vector<CheckResult>& results) {
  std::stable_sort(results.begin(), results.end(), [](const CheckResult& a, const CheckResult& b) {
    if (a.passed != b.passed) return !a.passed;
    if (a.check != b.check) return a.check < b.check;
    return a.record < b.record;
  });
}

}  // namespace i2m::inspect
