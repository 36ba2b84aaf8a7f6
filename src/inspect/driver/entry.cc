#include "inspect/driver/entry.h"

#include <new>
#include <optional>

#include "common/failure.h"
#include "common/report.h"
#include "common/version.h"
#include "format/exit_status.h"
#include "format/layout_error.h"
#include "inspect/checks/content_checks.h"
#include "inspect/driver/options.h"
#include "inspect/input/gdsinfo.h"
#include "inspect/input/grid_point.h"
#include "inspect/input/work_records.h"
#include "inspect/reports/compare_report.h"
#include "inspect/reports/json_report.h"
#include "inspect/reports/profile.h"
#include "inspect/reports/record_table.h"
#include "inspect/reports/summary.h"
#include "inspect/text_format.h"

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

void print_checks(const ContentReport& report, std::ostream& out) {
  for (const CheckResult& r : report.results)
    if (!r.passed) out << describe(r) << '\n';
}

// The section under the record table.
void print_check_section(const ContentReport& report, std::ostream& out) {
  std::size_t failed = 0;
  for (const CheckResult& r : report.results) failed += r.passed ? 0 : 1;
  out << "\nchecks     ";
  if (failed == 0) {
    out << report.results.size() << " passed\n";
  } else {
    out << failed << " of " << report.results.size() << " failed:\n";
    print_checks(report, out);
  }
}

int compare_files(const Options& o, std::ostream& out) {
  const PairPaths a{o.work_path, o.gds_path}, b{o.other_work_path, o.other_gds_path};
  const Comparison c = compare_pairs(a, b, o.tolerances);
  const int status = c.same() ? inspect_status::kOk : inspect_status::kFailed;
  if (o.json) {
    print_json_comparison(a, b, c, o.tolerances, status, out);
  } else {
    print_comparison(a, b, c, o.tolerances, out);
  }
  return status;
}

int report_file(const Options& o, std::ostream& out, std::ostream& err) {
  const GridInfo g = read_gdsinfo(o.gds_path);
  const WorkRecords w = open_work_records(o.work_path, g, o.gds_path);
  if (o.point || o.latlon) {
    if (is_latlon(g)) {
      for (const CornerMismatch& m : corner_mismatches(g))
        err << kProgram << ": warning: " << file_fault(o.gds_path, m.text) << '\n';
    }
    const GridPoint p = chosen_point(o, g);
    print_summary(g, o.work_path, o.gds_path, out);
    print_profile(g, w, p, o.latlon, out);
    return inspect_status::kOk;
  }
  const ContentReport report = check_content(g, o.gds_path, w);
  for (const std::string& m : report.warnings) err << kProgram << ": warning: " << m << '\n';
  const bool passed = report.results.empty() || report.results.front().passed;
  const int status = passed ? inspect_status::kOk : inspect_status::kFailed;
  if (o.json) {
    print_json_report({o.work_path, o.gds_path}, g, report, status, out);
  } else if (o.check_only) {
    print_checks(report, out);
  } else {
    print_summary(g, o.work_path, o.gds_path, out);
    out << '\n';
    print_record_table(g, report.stats, out);
    print_check_section(report, out);
  }
  return status;
}

}  // namespace

int inspect_work_file(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Report end(kProgram, out, err);
  int status = inspect_status::kOk;
  std::optional<Options> o;
  try {
    o = parse_options(args);
    if (o->help) {
      out << kUsage;
    } else if (o->version) {
      out << kProgram << ' ' << kVersion << '\n';
    } else if (o->compare) {
      status = compare_files(*o, out);
    } else {
      status = report_file(*o, out, err);
    }
  } catch (const UsageError& e) {
    return end.usage(e, inspect_status::kTrouble);
  } catch (const LayoutError& e) {
    if (o->json)
      print_json_layout_failure({o->work_path, o->gds_path}, e.what(), inspect_status::kFailed, {}, out);
    return end.fail(e.what(), inspect_status::kFailed);
  } catch (const FileFault& e) {
    return end.fail(e.what(), inspect_status::kTrouble);
  } catch (const std::bad_alloc&) {
    return end.fail("not enough memory for one record", inspect_status::kTrouble);
  }
  return end.finish(status, inspect_status::kTrouble);
}

}  // namespace i2m::inspect
