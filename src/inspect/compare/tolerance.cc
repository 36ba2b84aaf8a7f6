#include "inspect/compare/tolerance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "common/failure.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

[[noreturn]] void refuse(std::string_view limit) {
  throw UsageError(
      "--tolerance needs abs=X or rel=Y, X and Y finite and not negative, each after a field"
      " name and ':' if it is for one field only, not '" +
      printable(limit) + "'");
}

std::string text_of(const Tolerance& t) {
  std::string s;
  if (t.abs > 0) s = "abs=" + format_number(t.abs);
  if (t.rel > 0) {
    if (!s.empty()) s += ',';
    s += "rel=" + format_number(t.rel);
  }
  return s.empty() ? "exact" : s;
}

}  // namespace

void Tolerances::add(std::string_view limit) {
  std::optional<Tolerance>* target = &all_;
  std::string_view rest = limit;
  if (const std::size_t colon = limit.find(':'); colon != std::string_view::npos) {
    const auto name = std::find(kFieldNames.begin(), kFieldNames.end(), limit.substr(0, colon));
    if (name == kFieldNames.end()) {
      std::string names;
      for (std::string_view n : kFieldNames) {
        if (!names.empty()) names += ' ';
        names += n;
      }
      throw UsageError("--tolerance: no field '" + printable(limit.substr(0, colon)) + "'; the fields are " +
                       names);
    }
    target = &field_[static_cast<std::size_t>(name - kFieldNames.begin())];
    rest = limit.substr(colon + 1);
  }
  const std::size_t eq = rest.find('=');
  if (eq == std::string_view::npos) refuse(limit);
  const std::string_view kind = rest.substr(0, eq), value = rest.substr(eq + 1);
  double v = 0;
  const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || p != value.data() + value.size() || !std::isfinite(v) || v < 0) refuse(limit);
  if (!*target) *target = Tolerance{};
  if (kind == "abs") {
    (*target)->abs = v;
  } else if (kind == "rel") {
    (*target)->rel = v;
  } else {
    refuse(limit);
  }
}

const Tolerance& Tolerances::of(std::size_t field) const {
  static const Tolerance kExact;
  if (field_[field]) return *field_[field];
  return all_ ? *all_ : kExact;
}

std::vector<Tolerances::Entry> Tolerances::entries() const {
  std::vector<Entry> r;
  if (all_) r.push_back({"", *all_});
  for (std::size_t n = 0; n < kFieldNames.size(); ++n)
    if (field_[n]) r.push_back({std::string(kFieldNames[n]), *field_[n]});
  return r;
}

std::string Tolerances::text() const {
  std::string s;
  for (const Entry& e : entries()) {
    if (!s.empty()) s += ' ';
    if (!e.field.empty()) s += e.field + ':';
    s += text_of(e.tolerance);
  }
  return s.empty() ? "exact" : s;
}

}  // namespace i2m::inspect
