#include "inspect/checks/layer_checks.h"

#include <cmath>
#include <limits>

#include "format/estab.h"
#include "inspect/checks/check_subject.h"
#include "inspect/checks/level.h"
#include "inspect/checks/limits.h"
#include "inspect/checks/median.h"
#include "inspect/input/grid_point.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

using namespace limits;

double median_of_present(const std::vector<float>& values, std::vector<double>& scratch) {
  scratch.clear();
  for (float v : values)
    if (present(v)) scratch.push_back(v);
  return median(scratch);
}

// Moisture for the virtual temperature; where q is not a plausible value the
// layer is taken as dry, which changes its thickness by under 2 %.
double moisture(float q) { return present(q) && q > 0.0f && q <= kMaxSpecificHumidity ? q : 0.0; }

// How many times the water saturation value the converter's q may be at t
// kelvin for air that is not supersaturated over water, when the source gave
// relative humidity over ice or the mixed phase in the cold: e_w / e_mixed,
// 1 at and above the melting point.
double cold_allowance(float t) {
  if (!(t < kMeltingPoint)) return 1.0;
  const double x = t - kMeltingPoint;
  const double water = std::exp(kTetensWaterA3 * x / (t - kTetensWaterA4));
  const double ice = std::exp(kTetensIceA3 * x / (t - kTetensIceA4));
  const double share = t > kAllIce ? std::pow((t - kAllIce) / (kMeltingPoint - kAllIce), 2) : 0.0;
  return water / (share * water + (1.0 - share) * ice);
}

// q against the saturation value at the point's T and p, computed as the
// converter derives q from relative humidity: the same table entry, the same
// float operations, at a relative humidity of 100 %; in the cold, that times
// the allowance for a source whose humidity is relative to ice.
void check_saturation(const GridInfo& g, int32_t k, const Level& l, ContentReport& report) {
  CheckResult sat = result(Check::kSaturation, {record_of_level(g, kHumidity, k), g.fields[kHumidity].name,
                                                level_text(l.pa), "times saturation"});
  sat.limit =
      "at most " + format_number(kMaxSaturation) +
      " times saturation over water at the point's T and p, in the cold as a humidity over ice reads it";
  const float prk = l.pa / 100.0f;
  const EsatTable& table = esat();
  for (std::size_t i = 0; i < l.q.size(); ++i) {
    if (!present(l.q[i]) || !present(l.tp[i])) continue;
    const float e = table[static_cast<std::size_t>(esat_index(l.tp[i]) - kEsatFirst)];
    // Where the saturation pressure reaches the level's there is no saturation value.
    if (!(e < prk)) continue;
    const float qsat = 100.0f * saturation_q(e, prk);
    const double ratio = static_cast<double>(l.q[i]) / qsat / cold_allowance(l.tp[i]);
    if (ratio > kMaxSaturation) ++sat.points;
    if (sat.of++ == 0 || ratio > *sat.worst) sat.worst = ratio, sat.at = point_of(g, static_cast<int64_t>(i));
  }
  sat.passed = sat.points == 0;
  report.results.push_back(std::move(sat));
}

// The layer from `below` up to `above`, level k: heights increasing upward,
// and the relative difference of its thickness from the hypsometric one at
// every point where both levels hold a value, and in its median.
void check_layer(const GridInfo& g, int32_t k, const Level& below, const Level& above,
                 std::vector<double>& errors, ContentReport& report) {
  const Subject s{record_of_level(g, kHeight, k), g.fields[kHeight].name,
                  format_hpa(below.pa) + " to " + level_text(above.pa), g.fields[kHeight].unit};
  CheckResult order = result(Check::kHeightOrder, s), thick = result(Check::kThickness, s);
  order.limit = "above the level beneath";
  thick.unit.clear();
  thick.limit =
      "relative difference from the hypsometric thickness within " + format_number(kThicknessTolerance);
  // Pressures out of order leave no thickness to compare with; the level check names them.
  const bool layered = above.pa < below.pa;
  const double log_ratio = std::log(static_cast<double>(below.pa) / static_cast<double>(above.pa));
  double worst_error = 0;
  errors.clear();
  for (std::size_t i = 0; i < above.ht.size(); ++i) {
    if (!present(below.ht[i]) || !present(above.ht[i])) continue;
    const double dz = static_cast<double>(above.ht[i]) - below.ht[i];
    if (!(dz > 0)) ++order.points;
    if (order.of++ == 0 || dz < *order.worst)
      order.worst = dz, order.at = point_of(g, static_cast<int64_t>(i));
    if (!layered || !present(below.tp[i]) || !present(above.tp[i])) continue;
    const double tv = 0.5 * (below.tp[i] * (1.0 + kVirtual * moisture(below.q[i])) +
                             above.tp[i] * (1.0 + kVirtual * moisture(above.q[i])));
    const double hyp = kRd / kG0 * tv * log_ratio;
    double e = (dz - hyp) / hyp;
    if (std::isnan(e)) e = std::numeric_limits<double>::infinity();
    errors.push_back(e);
    if (!(std::fabs(e) <= kThicknessTolerance)) ++thick.points;
    if (thick.of++ == 0 || std::fabs(e) > worst_error)
      worst_error = std::fabs(e), thick.worst = e, thick.at = point_of(g, static_cast<int64_t>(i));
  }
  order.passed = order.points == 0;
  thick.passed = thick.points == 0;
  report.results.push_back(std::move(order));
  if (!layered) return;
  report.results.push_back(std::move(thick));
  if (errors.empty()) return;
  // A layer consistently off, by a table line or a level mislabelled, moves
  // the median; a few points under high terrain do not.
  CheckResult bias = result(Check::kThicknessMedian, s);
  bias.unit.clear();
  bias.counted = "layers";
  bias.of = 1;
  const auto n = errors.size();
  bias.worst = median(errors);
  bias.passed = std::fabs(*bias.worst) <= kMaxThicknessMedian;
  bias.points = bias.passed ? 0 : 1;
  bias.detail = "median relative difference from the hypsometric thickness " + format_number(*bias.worst) +
                " over " + std::to_string(n) + " points";
  bias.limit = "within " + format_number(kMaxThicknessMedian);
  report.results.push_back(std::move(bias));
}

}  // namespace

LevelMedians check_layers(const GridInfo& g, const WorkRecords& w, const BalanceGrid& balance,
                          ContentReport& report) {
  LevelMedians m;
  Level below, above;
  std::vector<double> scratch;
  std::vector<float> psfc;
  if (balance.skipped.empty()) read_record(w, record_of_slot(g, kPsfc), psfc);
  for (int32_t k = 1; k <= g.nz(); ++k) {
    read_level(g, w, k, above);
    m.temperature.push_back(median_of_present(above.tp, scratch));
    m.height.push_back(median_of_present(above.ht, scratch));
    scratch.clear();
    for (std::size_t i = 0; i < above.uw.size(); ++i)
      if (present(above.uw[i]) && present(above.vw[i]))
        scratch.push_back(std::hypot(above.uw[i], above.vw[i]));
    m.wind_speed.push_back(median(scratch));
    check_saturation(g, k, above, report);
    if (balance.skipped.empty()) check_balance(g, balance, k, above, psfc, report);
    if (k > 1) check_layer(g, k, below, above, scratch, report);
    std::swap(below, above);
  }
  return m;
}

}  // namespace i2m::inspect
