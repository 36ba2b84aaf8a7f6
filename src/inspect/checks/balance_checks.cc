#include "inspect/checks/balance_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "inspect/checks/check_subject.h"
#include "inspect/checks/limits.h"
#include "inspect/checks/median.h"
#include "inspect/input/grid_point.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

using namespace limits;

constexpr double kRadian = std::numbers::pi / 180.0;

CheckResult level_statistic(Check c, const GridInfo& g, int32_t k, const Level& l, double value,
                            bool passed) {
  CheckResult r =
      result(c, {record_of_level(g, kZonalWind, k), g.fields[kZonalWind].name, level_text(l.pa), ""});
  r.counted = "levels";
  r.of = 1;
  r.worst = value;
  r.passed = passed;
  r.points = passed ? 0 : 1;
  return r;
}

}  // namespace

BalanceGrid balance_grid(const GridInfo& g) {
  BalanceGrid b;
  if (!is_latlon(g)) {
    b.skipped = "grid type " + std::to_string(g.kgds[1]) + " is not a latitude/longitude grid";
    return b;
  }
  const double dlat = std::fabs(latitude(g, 2) - latitude(g, 1));
  const double dlon = std::fabs(longitude(g, 2) - longitude(g, 1));
  if (dlat == 0 || dlon == 0) {
    b.skipped = "a grid step is 0";
    return b;
  }
  b.dy = kEarthRadius * dlat * kRadian;
  int64_t points = 0;
  for (int32_t j = 1; j <= g.ny(); ++j) {
    const double lat = latitude(g, j);
    b.dx.push_back(kEarthRadius * std::cos(lat * kRadian) * dlon * kRadian);
    // A row needs a row on either side, both on the sphere.
    const bool used = j > 1 && j < g.ny() && std::fabs(lat) >= kMinBalanceLatitude &&
                      std::fabs(latitude(g, j - 1)) <= 90.0 && std::fabs(latitude(g, j + 1)) <= 90.0;
    b.coriolis.push_back(used ? 2.0 * kOmega * std::sin(lat * kRadian) : 0.0);
    if (used) points += std::max(g.nx() - 2, 0);
  }
  if (points < kMinBalancePoints)
    b.skipped = (points == 0 ? std::string("no grid point lies ")
                             : "only " + std::to_string(points) + " grid points lie ") +
                format_number(kMinBalanceLatitude) +
                " degrees or more from the equator with neighbours on all four sides; the check needs " +
                std::to_string(kMinBalancePoints);
  return b;
}

void check_balance(const GridInfo& g, const BalanceGrid& b, int32_t k, const Level& l,
                   std::span<const float> psfc, ContentReport& report) {
  const int64_t nx = g.nx();
  const double hpa = static_cast<double>(l.pa) / 100.0;
  std::vector<double> ratios, angles;
  for (int32_t j = 2; j < g.ny(); ++j) {
    const double f = b.coriolis[static_cast<std::size_t>(j - 1)];
    if (f == 0) continue;
    const double dx = b.dx[static_cast<std::size_t>(j - 1)];
    for (int64_t n = (j - 1) * nx + 1; n < j * nx - 1; ++n) {
      const auto at = static_cast<std::size_t>(n);
      const float u = l.uw[at], v = l.vw[at];
      const float east = l.ht[at + 1], west = l.ht[at - 1];
      const float north = l.ht[at + static_cast<std::size_t>(nx)],
                  south = l.ht[at - static_cast<std::size_t>(nx)];
      if (!present(u) || !present(v) || !present(east) || !present(west) || !present(north) ||
          !present(south))
        continue;
      // Above the friction of the ground; a point without its surface pressure is left out.
      if (!(present(psfc[at]) && psfc[at] > 0.0f && hpa <= psfc[at] - kBalanceDepth)) continue;
      const double ug = -kG0 / f * (static_cast<double>(north) - south) / (2.0 * b.dy);
      const double vg = kG0 / f * (static_cast<double>(east) - west) / (2.0 * dx);
      const double geostrophic = std::hypot(ug, vg);
      if (!(geostrophic >= kMinGeostrophicSpeed)) continue;
      ratios.push_back(std::hypot(static_cast<double>(u), static_cast<double>(v)) / geostrophic);
      angles.push_back(std::fabs(std::atan2(u * vg - v * ug, u * ug + v * vg)) / kRadian);
    }
  }
  if (ratios.size() < static_cast<std::size_t>(kMinBalancePoints)) return;
  const std::string over = " over " + std::to_string(ratios.size()) + " points";
  const double ratio = median(ratios), angle = median(angles);
  CheckResult speed = level_statistic(Check::kGeostrophicSpeed, g, k, l, ratio,
                                      ratio >= kMinGeostrophicRatio && ratio <= kMaxGeostrophicRatio);
  speed.detail =
      "median wind speed " + format_number(ratio) + " times the geostrophic speed of the heights" + over;
  speed.limit = format_number(kMinGeostrophicRatio) + " to " + format_number(kMaxGeostrophicRatio);
  CheckResult turn = level_statistic(Check::kGeostrophicAngle, g, k, l, angle, angle <= kMaxGeostrophicAngle);
  turn.unit = "degrees";
  turn.detail =
      "median angle " + format_number(angle) + " degrees between the wind and the geostrophic wind" + over;
  turn.limit = "at most " + format_number(kMaxGeostrophicAngle) + " degrees";
  report.results.push_back(std::move(speed));
  report.results.push_back(std::move(turn));
}

}  // namespace i2m::inspect
