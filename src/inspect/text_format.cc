#include "inspect/text_format.h"

#include <cmath>
#include <cstdio>

#include "format/constants.h"

namespace i2m::inspect {

std::string format_value(float v) {
  if (std::isnan(v)) return "NaN";
  if (v == kMissing) return "missing";
  return format_number(v);
}

std::string format_number(double v) {
  // Whatever its sign bit: "-nan" would say more than there is.
  if (std::isnan(v)) return "NaN";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string format_hpa(float pa) { return format_number(static_cast<double>(pa) / 100.0); }

std::string format_degrees(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string level_text(float pa) { return format_hpa(pa) + " hPa"; }

std::string unit_text(const FieldLabel& l) { return l.unit.empty() ? "-" : l.unit; }

std::string unit_of(const FieldLabel& l) { return l.unit == "0-1" ? "" : l.unit; }

std::string left(std::string_view s, std::size_t width) {
  std::string r(s);
  if (r.size() < width) r.append(width - r.size(), ' ');
  return r;
}

std::string right(std::string_view s, std::size_t width) {
  std::string r(s);
  if (r.size() < width) r.insert(0, width - r.size(), ' ');
  return r;
}

}  // namespace i2m::inspect
