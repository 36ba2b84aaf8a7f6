#include "inspect/reports/summary.h"

#include "common/failure.h"

#include "inspect/input/grid_point.h"
#include "inspect/input/work_records.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

void print_summary(const GridInfo& g, const std::string& work_path, const std::string& gds_path,
                   std::ostream& out) {
  out << "work file  " << printable(work_path) << '\n';
  out << "grid file  " << printable(gds_path) << '\n';
  out << "grid       " << g.nx() << " x " << g.ny() << " points, " << g.nz() << " levels, " << record_count(g)
      << " records of " << 4 * int64_t{g.nx()} * g.ny() << " bytes\n";
  if (is_latlon(g)) {
    out << "latitude   " << format_degrees(latitude(g, 1)) << " to " << format_degrees(latitude(g, g.ny()))
        << " by " << format_degrees(latitude(g, 2) - latitude(g, 1)) << '\n';
    out << "longitude  " << format_degrees(longitude(g, 1)) << " to " << format_degrees(longitude(g, g.nx()))
        << " by " << format_degrees(longitude(g, 2) - longitude(g, 1)) << '\n';
  } else {
    out << "grid type  " << g.kgds[1] << ", not a latitude/longitude grid\n";
  }
  out << "levels     ";
  for (int32_t k = 1; k <= g.nz(); ++k) out << (k > 1 ? " " : "") << format_hpa(g.pa[k - 1]);
  out << (g.nz() > 0 ? " hPa\n" : "none\n");
}

}  // namespace i2m::inspect
