#include "inspect/reports/json_report.h"

#include "format/exit_status.h"
#include "inspect/input/grid_point.h"
#include "inspect/input/work_records.h"
#include "inspect/reports/json_writer.h"

namespace i2m::inspect {

namespace {

constexpr const char* kProgram = "inspect_work_file";

void head(JsonWriter& j, const JsonFiles& files, int status, int64_t failed) {
  j.key("program").string(kProgram);
  j.key("work_file").string(files.work);
  j.key("grid_file").string(files.grid);
  j.key("status").integer(status);
  j.key("passed").boolean(status == inspect_status::kOk);
  j.key("failed_checks").integer(failed);
}

void warnings(JsonWriter& j, const std::vector<std::string>& w) {
  j.key("warnings").begin_array();
  for (const std::string& s : w) j.string(s);
  j.end_array();
}

void axis(JsonWriter& j, const char* name, double first, double last, double step) {
  j.key(name).begin_object();
  j.key("first").number(first).key("last").number(last).key("step").number(step);
  j.end_object();
}

void grid(JsonWriter& j, const GridInfo& g) {
  j.key("grid").begin_object();
  j.key("nx").integer(g.nx()).key("ny").integer(g.ny()).key("nz").integer(g.nz());
  j.key("records").integer(record_count(g)).key("record_bytes").integer(4 * int64_t{g.nx()} * g.ny());
  j.key("grid_type").integer(g.kgds[1]);
  j.key("kgds").begin_array();
  for (std::size_t n = 1; n <= 20; ++n) j.integer(g.kgds[n]);
  j.end_array();
  if (is_latlon(g)) {
    axis(j, "latitude", latitude(g, 1), latitude(g, g.ny()), latitude(g, 2) - latitude(g, 1));
    axis(j, "longitude", longitude(g, 1), longitude(g, g.nx()), longitude(g, 2) - longitude(g, 1));
  } else {
    j.key("latitude").null().key("longitude").null();
  }
  j.end_object();
  j.key("levels_hpa").begin_array();
  for (float pa : g.pa) j.number(static_cast<double>(pa) / 100.0);
  j.end_array();
}

void records(JsonWriter& j, const GridInfo& g, const std::vector<RecordStats>& stats) {
  j.key("records").begin_array();
  for (int64_t r = 1; r <= static_cast<int64_t>(stats.size()); ++r) {
    const RecordStats& s = stats[static_cast<std::size_t>(r - 1)];
    const int64_t first_slot_record = record_of_slot(g, 1);
    const bool surface = r >= first_slot_record;
    const int index = static_cast<int>(surface ? r - first_slot_record : (r - 1) / g.nz());
    const FieldLabel& label = surface ? g.slots[index] : g.fields[index];
    j.begin_object();
    j.key("record").integer(r).key("field").string(label.name).key("unit").string(label.unit);
    if (surface) {
      j.key("level_hpa").null().key("slot").integer(index + 1);
    } else {
      j.key("level_hpa")
          .number(static_cast<double>(g.pa[static_cast<std::size_t>((r - 1) % g.nz())]) / 100.0);
      j.key("slot").null();
    }
    j.key("values").integer(s.values);
    if (s.values > 0) {
      j.key("min").real(s.min).key("max").real(s.max).key("mean").number(s.mean);
    } else {
      j.key("min").null().key("max").null().key("mean").null();
    }
    j.key("missing").integer(s.missing).key("nan").integer(s.nan).key("zero").integer(s.zero);
    j.end_object();
  }
  j.end_array();
}

void check(JsonWriter& j, const CheckResult& r) {
  j.begin_object();
  j.key("check").string(check_name(r.check)).key("passed").boolean(r.passed);
  if (r.record > 0) {
    j.key("record").integer(r.record);
  } else {
    j.key("record").null();
  }
  j.key("field").string(r.field).key("level").string(r.level);
  j.key("points").integer(r.points).key("of").integer(r.of).key("counted").string(r.counted);
  if (r.worst) {
    j.key("worst").number(*r.worst);
  } else {
    j.key("worst").null();
  }
  j.key("unit").string(r.unit);
  if (r.at) {
    j.key("i").integer(r.at->i).key("j").integer(r.at->j);
  } else {
    j.key("i").null().key("j").null();
  }
  j.key("where").string(r.where).key("limit").string(r.limit).key("message").string(describe(r));
  j.end_object();
}

}  // namespace

void print_json_report(const JsonFiles& files, const GridInfo& g, const ContentReport& report, int status,
                       std::ostream& out) {
  int64_t failed = 0;
  for (const CheckResult& r : report.results) failed += r.passed ? 0 : 1;
  JsonWriter j(out);
  j.begin_object();
  head(j, files, status, failed);
  grid(j, g);
  records(j, g, report.stats);
  j.key("checks").begin_array();
  for (const CheckResult& r : report.results) check(j, r);
  j.end_array();
  warnings(j, report.warnings);
  j.end_object();
  out << '\n';
}

void print_json_layout_failure(const JsonFiles& files, const std::string& message, int status,
                               const std::vector<std::string>& w, std::ostream& out) {
  JsonWriter j(out);
  j.begin_object();
  head(j, files, status, 1);
  j.key("checks").begin_array().begin_object();
  j.key("check").string("layout").key("passed").boolean(false).key("message").string(message);
  j.end_object().end_array();
  warnings(j, w);
  j.end_object();
  out << '\n';
}

}  // namespace i2m::inspect
