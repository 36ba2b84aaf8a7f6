#include "inspect/check_subject.h"

#include "inspect/text_format.h"

namespace i2m::inspect {

CheckResult result(Check c, const Subject& s) {
  CheckResult r;
  r.check = c;
  r.record = s.record;
  r.field = s.field;
  r.level = s.level;
  r.unit = s.unit;
  return r;
}

std::string unit_of(const FieldLabel& l) { return l.unit == "0-1" ? "" : l.unit; }

std::string level_text(float pa) { return format_hpa(pa) + " hPa"; }

GridPoint point_of(const GridInfo& g, int64_t index) {
  return {static_cast<int32_t>(index % g.nx()) + 1, static_cast<int32_t>(index / g.nx()) + 1};
}

}  // namespace i2m::inspect
