#include "inspect/checks/median_checks.h"

#include <cmath>

#include "inspect/checks/check_subject.h"
#include "inspect/checks/level.h"
#include "inspect/checks/limits.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

using namespace limits;

float pa_of(const GridInfo& g, int32_t k) { return g.pa[static_cast<std::size_t>(k - 1)]; }
double at(const std::vector<double>& v, int32_t k) { return v[static_cast<std::size_t>(k - 1)]; }

// ln(p(k - 1) / p(k)) of the layer beneath level k; not positive for
// pressures out of order, which the level check names.
double log_ratio(const GridInfo& g, int32_t k) {
  return std::log(static_cast<double>(pa_of(g, k - 1)) / static_cast<double>(pa_of(g, k)));
}

std::string layer_text(const GridInfo& g, int32_t k) {
  return format_hpa(pa_of(g, k - 1)) + " to " + level_text(pa_of(g, k));
}

CheckResult level_result(Check c, const Subject& s, double value, double lo, double hi) {
  CheckResult r = result(c, s);
  r.counted = "levels";
  r.of = 1;
  r.worst = value;
  r.passed = value >= lo && value <= hi;  // a NaN fails
  r.points = r.passed ? 0 : 1;
  return r;
}

// The change of the median temperature with height over the layer beneath
// level k, the layer's depth taken from the two medians hypsometrically.
void check_lapse(const GridInfo& g, const LevelMedians& m, int32_t k, ContentReport& report) {
  const double t0 = at(m.temperature, k - 1), t1 = at(m.temperature, k);
  const double depth = kRd / kG0 * 0.5 * (t0 + t1) * log_ratio(g, k);
  const double lapse = (t1 - t0) / depth * 1000.0;
  CheckResult r = level_result(
      Check::kLapse,
      {record_of_level(g, kTemperature, k), g.fields[kTemperature].name, layer_text(g, k), "K/km"}, lapse,
      kMinLapse, kMaxLapse);
  r.counted = "layers";
  r.detail = format_number(lapse) + " K/km between the level medians " + format_number(t0) + " K and " +
             format_number(t1) + " K";
  r.limit = format_number(kMinLapse) + " to " + format_number(kMaxLapse) + " K/km";
  report.results.push_back(std::move(r));
}

// The height step above level k against the step beneath, each per unit of
// ln p: the ratio of the two layers' mean temperatures as the heights give them.
void check_height_step(const GridInfo& g, const LevelMedians& m, int32_t k, ContentReport& report) {
  const double beneath = (at(m.height, k) - at(m.height, k - 1)) / log_ratio(g, k);
  const double above = (at(m.height, k + 1) - at(m.height, k)) / log_ratio(g, k + 1);
  const double ratio = above / beneath;
  CheckResult r =
      level_result(Check::kHeightStep,
                   {record_of_level(g, kHeight, k), g.fields[kHeight].name, level_text(pa_of(g, k)), ""},
                   ratio, kMinHeightStepRatio, kMaxHeightStepRatio);
  r.detail = "the step of the level medians to " + level_text(pa_of(g, k + 1)) + ", per unit of ln p, is " +
             format_number(ratio) + " times the step from " + level_text(pa_of(g, k - 1));
  r.limit = format_number(kMinHeightStepRatio) + " to " + format_number(kMaxHeightStepRatio);
  report.results.push_back(std::move(r));
}

// The median wind speed of level k against its neighbours': a jet peaks
// within a few tenths, and a level taken from the jet or the calm stands out.
void check_wind_speed(const GridInfo& g, const LevelMedians& m, int32_t k, ContentReport& report) {
  const double s0 = at(m.wind_speed, k - 1), s1 = at(m.wind_speed, k), s2 = at(m.wind_speed, k + 1);
  const double ratio = s1 / std::sqrt(s0 * s2);
  CheckResult r = level_result(
      Check::kWindSpeed,
      {record_of_level(g, kZonalWind, k), g.fields[kZonalWind].name, level_text(pa_of(g, k)), ""}, ratio,
      kMinWindSpeedRatio, kMaxWindSpeedRatio);
  r.detail = "median speed " + format_number(s1) + " m/s, " + format_number(ratio) +
             " times the geometric mean of the " + format_number(s0) + " and " + format_number(s2) +
             " m/s of the levels beneath and above";
  r.limit = format_number(kMinWindSpeedRatio) + " to " + format_number(kMaxWindSpeedRatio);
  report.results.push_back(std::move(r));
}

bool known(double v) { return !std::isnan(v); }

}  // namespace

void check_level_medians(const GridInfo& g, const LevelMedians& m, ContentReport& report) {
  for (int32_t k = 2; k <= g.nz(); ++k) {
    if (k < g.nz() && known(at(m.wind_speed, k - 1)) && known(at(m.wind_speed, k)) &&
        known(at(m.wind_speed, k + 1)))
      check_wind_speed(g, m, k, report);
    if (!(log_ratio(g, k) > 0)) continue;
    if (known(at(m.temperature, k - 1)) && known(at(m.temperature, k))) check_lapse(g, m, k, report);
    if (k < g.nz() && log_ratio(g, k + 1) > 0 && known(at(m.height, k - 1)) && known(at(m.height, k)) &&
        known(at(m.height, k + 1)))
      check_height_step(g, m, k, report);
  }
}

}  // namespace i2m::inspect
