#include "grib2input/driver/plan.h"

#include <charconv>

namespace i2m::grib {

void write_plan(std::ostream& out, const std::string& table_path, const Collected& c, const Assembled& a) {
  out << "table\t" << table_path << "\ntime\t" << c.valid_time << "\ngrid\t" << c.cut.nx() << '\t'
      << c.cut.ny() << '\n';
  for (const auto& [field, levels] : a.present) {
    out << "levels\t" << name_of(field);
    const char* sep = "\t";
    // The shortest text that reads back as the same float, so that a batch
    // can give the levels back to --levels exactly.
    for (float p : levels) {
      char buf[32];
      out << sep << std::string_view(buf, std::to_chars(buf, buf + sizeof buf, p).ptr);
      sep = " ";
    }
    out << '\n';
  }
}

}  // namespace i2m::grib
