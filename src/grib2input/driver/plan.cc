#include "grib2input/driver/plan.h"

#include <charconv>

namespace i2m::grib {

namespace {

// The shortest text that reads back as the same float, so that a batch can
// give the levels back to --levels exactly.
void write_levels(std::ostream& out, const std::vector<float>& levels) {
  const char* sep = "\t";
  for (float p : levels) {
    char buf[32];
    out << sep << std::string_view(buf, std::to_chars(buf, buf + sizeof buf, p).ptr);
    sep = " ";
  }
  out << '\n';
}

}  // namespace

void write_plan(std::ostream& out, const std::string& table_path, const Collected& c, const Assembled& a,
                const LevelOptions& levels) {
  std::vector<std::vector<float>> present;
  for (const auto& f : a.present) present.push_back(f.second);
  const std::vector<float> chosen = choose_levels(levels.choice, levels.list, present);
  out << "table\t" << table_path << "\ntime\t" << c.valid_time << "\ngrid\t" << c.cut.nx() << '\t'
      << c.cut.ny() << "\nlevels";
  write_levels(out, chosen);
  for (const auto& [field, have] : a.present) {
    out << "field\t" << name_of(field);
    write_levels(out, have);
  }
}

}  // namespace i2m::grib
