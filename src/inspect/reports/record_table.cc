#include "inspect/reports/record_table.h"

#include <algorithm>
#include <string>

#include "inspect/input/work_records.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

// Soil temperature and moisture: empty cells there are 0.0.
constexpr int kFirstSoilSlot = 5;

}  // namespace

void print_record_table(const GridInfo& g, const std::vector<RecordStats>& stats, std::ostream& out) {
  std::size_t name_width = 5;
  for (const auto& l : g.fields) name_width = std::max(name_width, l.name.size());
  for (const auto& l : g.slots) name_width = std::max(name_width, l.name.size());

  auto row = [&](std::string_view rec, std::string_view name, std::string_view level, std::string_view unit,
                 std::string_view min, std::string_view max, std::string_view mean, std::string_view missing,
                 std::string_view nan, std::string_view zero) {
    out << right(rec, 5) << "  " << left(name, name_width) << "  " << right(level, 8) << "  " << left(unit, 5)
        << right(min, 13) << right(max, 13) << right(mean, 13) << right(missing, 10) << right(nan, 8)
        << right(zero, 8) << '\n';
  };
  row("rec", "field", "level", "unit", "min", "max", "mean", "-99999.0", "NaN", "0.0");

  for (int64_t r = 1; r <= record_count(g); ++r) {
    const int64_t first_slot_record = record_of_slot(g, 1);
    const bool surface = r >= first_slot_record;
    const int index = static_cast<int>(surface ? r - first_slot_record : (r - 1) / g.nz());
    const FieldLabel& label = surface ? g.slots[index] : g.fields[index];
    const std::string level = surface ? "slot " + std::to_string(index + 1)
                                      : format_hpa(g.pa[static_cast<std::size_t>((r - 1) % g.nz())]) + " hPa";
    const RecordStats& s = stats[static_cast<std::size_t>(r - 1)];
    const bool any = s.values > 0;
    row(std::to_string(r), label.name, level, unit_text(label), any ? format_number(s.min) : "-",
        any ? format_number(s.max) : "-", any ? format_number(s.mean) : "-", std::to_string(s.missing),
        std::to_string(s.nan), surface && index + 1 >= kFirstSoilSlot ? std::to_string(s.zero) : "-");
  }
}

}  // namespace i2m::inspect
