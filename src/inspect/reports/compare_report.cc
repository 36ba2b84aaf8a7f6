#include "inspect/reports/compare_report.h"

#include "common/failure.h"

#include "inspect/reports/json_writer.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

std::string point_text(const GridPoint& p) {
  std::string s = "(";
  s += std::to_string(p.i) + ", " + std::to_string(p.j) + ")";
  return s;
}

void paths(JsonWriter& j, const char* name, const PairPaths& p) {
  j.key(name).begin_object().key("work_file").string(p.work).key("grid_file").string(p.grid).end_object();
}

void point(JsonWriter& j, const char* i, const char* jj, const std::optional<GridPoint>& p) {
  if (p) {
    j.key(i).integer(p->i).key(jj).integer(p->j);
  } else {
    j.key(i).null().key(jj).null();
  }
}

}  // namespace

std::string verdict(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t) {
  const std::string files = printable(a.work) + " and " + printable(b.work);
  const std::string tolerance = "tolerance " + t.text();
  if (c.same())
    return "same: " + files + ", " + std::to_string(c.records_compared) + " records; " + tolerance;
  std::string what;
  auto add = [&](const std::string& s) {
    if (!what.empty()) what += ", ";
    what += s;
  };
  for (const char* kind : {"grid", "levels", "labels"}) {
    for (const std::string& l : c.layout) {
      if (l.starts_with(std::string(kind) + ": ")) {
        add(kind);
        break;
      }
    }
  }
  if (!c.values_compared) {
    if (what.empty()) add("layout");
    add("values not compared");
  } else if (!c.records.empty()) {
    add(std::to_string(c.records.size()) + " of " + std::to_string(c.records_compared) + " records");
  }
  return "differ: " + files + ": " + what + "; " + tolerance;
}

std::string describe(const RecordDiff& d) {
  std::string s = "record " + std::to_string(d.record_a);
  if (d.record_b != d.record_a) s += " (" + std::to_string(d.record_b) + " in B)";
  s += ", " + d.field + ", " + d.level + ": " + std::to_string(d.points) + " of " + std::to_string(d.of) +
       " points differ";
  if (d.largest_at) {
    s += ", largest " + format_number(d.largest);
    if (!d.unit.empty()) s += " " + d.unit;
    s += " at " + point_text(*d.largest_at) + ", relative " + format_number(d.largest_relative) + " at " +
         point_text(*d.relative_at);
  }
  return s + "; missing in A only " + std::to_string(d.missing_a_only) + ", in B only " +
         std::to_string(d.missing_b_only);
}

void print_comparison(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t,
                      std::ostream& out) {
  out << verdict(a, b, c, t) << '\n';
  for (const std::string& l : c.layout) out << l << '\n';
  for (const RecordDiff& d : c.records) out << describe(d) << '\n';
}

void print_json_comparison(const PairPaths& a, const PairPaths& b, const Comparison& c, const Tolerances& t,
                           int status, std::ostream& out) {
  JsonWriter j(out);
  j.begin_object();
  j.key("program").string("inspect_work_file");
  paths(j, "a", a);
  paths(j, "b", b);
  j.key("status").integer(status).key("same").boolean(c.same());
  j.key("verdict").string(verdict(a, b, c, t));
  j.key("tolerances").begin_array();
  for (const Tolerances::Entry& e : t.entries()) {
    j.begin_object();
    if (e.field.empty()) {
      j.key("field").null();
    } else {
      j.key("field").string(e.field);
    }
    j.key("abs").number(e.tolerance.abs).key("rel").number(e.tolerance.rel).end_object();
  }
  j.end_array();
  j.key("layout").begin_array();
  for (const std::string& l : c.layout) j.string(l);
  j.end_array();
  j.key("values_compared").boolean(c.values_compared);
  j.key("records_compared").integer(c.records_compared);
  j.key("records_differing").integer(static_cast<int64_t>(c.records.size()));
  j.key("records").begin_array();
  for (const RecordDiff& d : c.records) {
    j.begin_object();
    j.key("record_a").integer(d.record_a).key("record_b").integer(d.record_b);
    j.key("field").string(d.field).key("level").string(d.level).key("unit").string(d.unit);
    j.key("points").integer(d.points).key("of").integer(d.of);
    if (d.largest_at) {
      j.key("largest").number(d.largest);
    } else {
      j.key("largest").null();
    }
    point(j, "i", "j", d.largest_at);
    if (d.relative_at) {
      j.key("largest_relative").number(d.largest_relative);
    } else {
      j.key("largest_relative").null();
    }
    point(j, "relative_i", "relative_j", d.relative_at);
    j.key("missing_a_only").integer(d.missing_a_only).key("missing_b_only").integer(d.missing_b_only);
    j.key("message").string(describe(d));
    j.end_object();
  }
  j.end_array();
  j.end_object();
  out << '\n';
}

}  // namespace i2m::inspect
