#include "inspect/inspect.h"

#include <new>

#include "common/failure.h"
#include "common/version.h"
#include "inspect/format.h"
#include "inspect/gdsinfo.h"
#include "inspect/grid_point.h"
#include "inspect/options.h"
#include "inspect/profile.h"
#include "inspect/record_table.h"
#include "inspect/summary.h"
#include "inspect/work_records.h"

namespace i2m::inspect {

namespace {

constexpr const char* kProgram = "inspect_work_file";

GridPoint chosen_point(const Options& o, const GridInfo& g) {
  if (o.point) {
    if (o.point->i > g.nx() || o.point->j > g.ny()) {
      throw UsageError("grid point (" + std::to_string(o.point->i) + ", " + std::to_string(o.point->j) +
                       ") is outside the " + std::to_string(g.nx()) + " x " + std::to_string(g.ny()) +
                       " grid");
    }
    return *o.point;
  }
  if (!is_latlon(g)) {
    throw UsageError("--latlon needs a latitude/longitude grid, and grid type " + std::to_string(g.kgds[1]) +
                     " is not one");
  }
  auto p = nearest_point(g, o.latlon->first, o.latlon->second);
  if (!p) {
    throw UsageError("lat " + format_degrees(o.latlon->first) + ", lon " + format_degrees(o.latlon->second) +
                     " lies outside the grid");
  }
  return *p;
}

int fail(std::ostream& out, std::ostream& err, const std::string& message, int status) {
  out.flush();
  err << kProgram << ": " << message << '\n';
  if (status == kExitUsage) err << "Try '" << kProgram << " --help' for more information.\n";
  err.flush();
  return status;
}

}  // namespace

int inspect_work_file(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Options o = parse_options(args);
    if (o.help) {
      out << kUsage;
    } else if (o.version) {
      out << kProgram << ' ' << kVersion << '\n';
    } else {
      const GridInfo g = read_gdsinfo(o.gds_path);
      const WorkRecords w = open_work_records(o.work_path, g, o.gds_path);
      if (is_latlon(g)) {
        for (const std::string& m : corner_mismatches(g))
          err << kProgram << ": warning: " << o.gds_path << ": " << m << '\n';
      }
      if (o.point || o.latlon) {
        const GridPoint p = chosen_point(o, g);
        print_summary(g, o.work_path, o.gds_path, out);
        print_profile(g, w, p, o.latlon, out);
      } else if (!o.check_only) {
        print_summary(g, o.work_path, o.gds_path, out);
        out << '\n';
        print_record_table(g, w, out);
      }
    }
  } catch (const UsageError& e) {
    return fail(out, err, e.what(), kExitUsage);
  } catch (const IoError& e) {
    return fail(out, err, e.what(), kExitFiles);
  } catch (const std::bad_alloc&) {
    return fail(out, err, "not enough memory for one record", kExitFiles);
  }
  out.flush();
  if (!out) return fail(out, err, "standard output: write failed", kExitFiles);
  return kExitOk;
}

}  // namespace i2m::inspect
