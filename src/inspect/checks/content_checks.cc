#include "inspect/checks/content_checks.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/failure.h"
#include "inspect/checks/check_subject.h"
#include "inspect/checks/layer_checks.h"
#include "inspect/checks/level.h"
#include "inspect/checks/limits.h"
#include "inspect/checks/median_checks.h"
#include "inspect/input/grid_point.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

using namespace limits;

constexpr int kLandSea = 1, kSeaLevelPressure = 2, kSurfacePressure = 3, kTopography = 4;

// What a record may hold.
struct Rule {
  double lo = 0, hi = 0;
  bool binary = false;        // only 0 and 1
  bool zero_missing = false;  // 0.0 marks a missing point, as the converter leaves it in the surface stack
  bool by_design = false;     // missing points are the converter's, not a fault
};

// The geopotential height of level `hpa` for the coldest and the warmest
// column, widened by the spread of sea-level heights.
std::pair<double, double> height_bounds(double hpa) {
  const double a = kRd / kG0 * std::log(kReferenceHpa / hpa);
  const double cold = a * kColumnColdest, warm = a * kColumnWarmest;
  return {std::min(cold, warm) - kSeaLevelSpread, std::max(cold, warm) + kSeaLevelSpread};
}

Rule rule_of_level(int f, double hpa) {
  switch (f) {
    case kHeight: {
      auto [lo, hi] = height_bounds(hpa);
      return {lo, hi};
    }
    case kHumidity: return {0.0, kMaxSpecificHumidity};
    case kTemperature: return {kMinTemperature, kMaxTemperature};
    default: return {-kMaxWind, kMaxWind};
  }
}

Rule rule_of_slot(int s) {
  switch (s) {
    case kLandSea: return {0.0, 1.0, true};
    case kSeaLevelPressure: return {kMinSeaLevelPressure, kMaxSeaLevelPressure, false, true};
    case kSurfacePressure: return {kMinSurfacePressure, kMaxSurfacePressure, false, true};
    case kTopography: return {kMinTopography, kMaxTopography};
    default:
      // Soil cells the row fill left empty hold 0.0, over the sea above all.
      if (s % 2 == 1) return {kMinSoilTemperature, kMaxSoilTemperature, false, true, true};
      return {0.0, kMaxSoilMoisture, false, true, true};
  }
}

// How far outside the rule `v` lies; 0 inside.
double excess(const Rule& r, double v) {
  if (r.binary) return v == 0.0 || v == 1.0 ? 0.0 : std::min(std::fabs(v), std::fabs(v - 1.0));
  return std::max({r.lo - v, v - r.hi, 0.0});
}

std::string limit_text(const Rule& r, const std::string& unit) {
  if (r.binary) return "0 or 1";
  std::string s = format_number(r.lo) + " to " + format_number(r.hi);
  return unit.empty() ? s : s + " " + unit;
}

bool is_missing(const Rule& rule, float v) { return v == kMissing || (rule.zero_missing && v == 0.0f); }

// The checks of one record by itself.
void check_record(const GridInfo& g, const WorkRecords& w, const Subject& s, const Rule& rule,
                  std::span<const float> v, ContentReport& report) {
  const auto n = static_cast<int64_t>(v.size());
  CheckResult nan = result(Check::kNan, s), missing = result(Check::kMissing, s),
              range = result(Check::kRange, s);
  nan.of = missing.of = n;
  nan.limit = "a number at every point";
  missing.limit = "a value at " + format_number(100.0 * kMinPresentShare) + " % of the points or more";
  range.limit = limit_text(rule, s.unit);
  double worst_excess = 0;
  for (int64_t i = 0; i < n; ++i) {
    const float x = v[static_cast<std::size_t>(i)];
    if (std::isnan(x)) {
      if (nan.points++ == 0) nan.at = point_of(g, i), nan.worst = x;
    } else if (is_missing(rule, x)) {
      if (missing.points++ == 0) missing.at = point_of(g, i), missing.worst = x;
    } else {
      ++range.of;
      const double e = excess(rule, x);
      if (e > 0) {
        ++range.points;
        if (e > worst_excess) worst_excess = e, range.worst = x, range.at = point_of(g, i);
      }
    }
  }
  nan.passed = nan.points == 0;
  range.passed = range.points == 0;
  const int64_t present = n - missing.points - nan.points;
  missing.passed =
      rule.by_design || static_cast<double>(present) >= kMinPresentShare * static_cast<double>(n);
  if (missing.passed && !rule.by_design && missing.points > 0) {
    report.warnings.push_back(file_fault(w.path, "record " + std::to_string(s.record) + " (" + s.field +
                                                     ", " + s.level + "): " + std::to_string(missing.points) +
                                                     " of " + std::to_string(n) + " points missing (" +
                                                     (missing.worst == 0.0 ? "0.0" : "-99999.0") + ")"));
  }
  report.results.push_back(std::move(nan));
  report.results.push_back(std::move(missing));
  report.results.push_back(std::move(range));
}

void check_levels(const GridInfo& g, ContentReport& report) {
  CheckResult high = result(Check::kLevels, {0, "level pressures", "", "hPa"});
  CheckResult order = high;
  high.counted = order.counted = "levels";
  high.of = g.nz();
  order.of = std::max(g.nz() - 1, 0);
  high.limit = "at most " + format_number(kMaxLevelHpa) + " hPa";
  order.limit = "each below the level beneath";
  for (int32_t k = 1; k <= g.nz(); ++k) {
    const double hpa = static_cast<double>(g.pa[static_cast<std::size_t>(k - 1)]) / 100.0;
    if (hpa > kMaxLevelHpa && (high.points++ == 0 || hpa > *high.worst))
      high.worst = hpa, high.where = "level " + std::to_string(k);
    if (k > 1 && !(g.pa[static_cast<std::size_t>(k - 1)] < g.pa[static_cast<std::size_t>(k - 2)]) &&
        order.points++ == 0)
      order.worst = hpa, order.where = "level " + std::to_string(k);
  }
  high.passed = high.points == 0;
  order.passed = order.points == 0;
  report.results.push_back(std::move(high));
  report.results.push_back(std::move(order));
}

// The last point, kgds(7)/kgds(8), against the first point and the steps. Off
// by half a step or more, nx or ny does not fit the corners; less is rounding
// in the control file, and only a warning.
void check_grid(const GridInfo& g, const std::string& gds_path, ContentReport& report) {
  if (!is_latlon(g)) return;
  for (CornerMismatch& m : corner_mismatches(g)) {
    CheckResult c = result(Check::kGrid, {0, "last grid point", "", ""});
    c.passed = 2 * m.off < m.step;
    if (c.passed) report.warnings.push_back(file_fault(gds_path, m.text));
    c.detail = std::move(m.text);
    c.limit = "less than half a grid step (" + format_number(static_cast<double>(m.step) / 1000.0 / 2.0) +
              " degrees)";
    report.results.push_back(std::move(c));
  }
}

}  // namespace

ContentReport check_content(const GridInfo& g, const std::string& gds_path, const WorkRecords& w) {
  ContentReport report;
  check_grid(g, gds_path, report);
  const BalanceGrid balance = balance_grid(g);
  if (!balance.skipped.empty() && g.nz() > 0)
    report.warnings.push_back(
        file_fault(gds_path, "the balance of wind and height is not checked: " + balance.skipped));
  check_levels(g, report);
  std::vector<float> values;
  for (int64_t r = 1; r <= record_count(g); ++r) {
    const int64_t first_slot_record = record_of_slot(g, 1);
    const bool surface = r >= first_slot_record;
    Subject s;
    Rule rule;
    s.record = r;
    if (surface) {
      const int slot = static_cast<int>(r - first_slot_record) + 1;
      s.field = g.slots[slot - 1].name;
      s.unit = unit_of(g.slots[slot - 1]);
      s.level = "slot " + std::to_string(slot);
      rule = rule_of_slot(slot);
    } else {
      const int f = static_cast<int>((r - 1) / g.nz());
      const float pa = g.pa[static_cast<std::size_t>((r - 1) % g.nz())];
      s.field = g.fields[f].name;
      s.unit = unit_of(g.fields[f]);
      s.level = level_text(pa);
      rule = rule_of_level(f, static_cast<double>(pa) / 100.0);
    }
    read_record(w, r, values);
    report.stats.push_back(record_stats(values));
    check_record(g, w, s, rule, values, report);
  }
  check_level_medians(g, check_layers(g, w, balance, report), report);
  sort_by_seriousness(report.results);
  return report;
}

}  // namespace i2m::inspect
