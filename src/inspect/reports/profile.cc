#include "inspect/reports/profile.h"

#include <algorithm>
#include <string>

#include "inspect/text_format.h"

namespace i2m::inspect {

void print_profile(const GridInfo& g, const WorkRecords& w, GridPoint p,
                   std::optional<std::pair<double, double>> asked, std::ostream& out) {
  const int64_t index = int64_t{p.j - 1} * g.nx() + (p.i - 1);
  out << "\npoint      i = " << p.i << ", j = " << p.j;
  if (is_latlon(g))
    out << ": lat " << format_degrees(latitude(g, p.j)) << ", lon " << format_degrees(longitude(g, p.i));
  if (asked)
    out << " (nearest to lat " << format_degrees(asked->first) << ", lon " << format_degrees(asked->second)
        << ")";
  out << "\n\n";

  std::size_t width[kFields3d];
  for (int f = 0; f < kFields3d; ++f) width[f] = std::max<std::size_t>(g.fields[f].name.size(), 11) + 2;
  out << right("k", 4) << right("p (hPa)", 10);
  for (int f = 0; f < kFields3d; ++f) out << right(g.fields[f].name, width[f]);
  out << '\n' << right("", 14);
  for (int f = 0; f < kFields3d; ++f) {
    std::string unit = "(";
    unit += unit_text(g.fields[f]);
    unit += ')';
    out << right(unit, width[f]);
  }
  out << '\n';
  for (int32_t k = 1; k <= g.nz(); ++k) {
    out << right(std::to_string(k), 4) << right(format_hpa(g.pa[static_cast<std::size_t>(k - 1)]), 10);
    for (int f = 0; f < kFields3d; ++f)
      out << right(format_value(read_value(w, record_of_level(g, f, k), index)), width[f]);
    out << '\n';
  }

  std::size_t name_width = 5;
  for (const auto& l : g.slots) name_width = std::max(name_width, l.name.size());
  out << '\n'
      << right("slot", 4) << "  " << left("field", name_width) << "  " << left("unit", 5)
      << right("value", 13) << '\n';
  for (int s = 1; s <= kSlots; ++s) {
    const FieldLabel& l = g.slots[s - 1];
    out << right(std::to_string(s), 4) << "  " << left(l.name, name_width) << "  " << left(unit_text(l), 5)
        << right(format_value(read_value(w, record_of_slot(g, s), index)), 13) << '\n';
  }
}

}  // namespace i2m::inspect
