#include "grib2input/read/window.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "grib2input/errors.h"

namespace i2m::grib {

namespace {

int64_t micro(double deg) { return std::llround(deg * static_cast<double>(kMicro)); }

std::string deg(int64_t m) {
  std::string s = std::to_string(static_cast<double>(m) / kMicro);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// a mod m in [0, m).
int64_t wrap(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Position of point idx of n on a line from `first` spanning `span`, exact
// at both ends so that rounding never accumulates along a row.
int64_t along(int64_t first, int64_t span, int64_t idx, int64_t n) {
  return n > 1 ? first + span * idx / (n - 1) : first;
}

void rows_of(const LatLonGrid& g, const Window& w, Cut& c) {
  int64_t south = micro(w.south), north = micro(w.north);
  int64_t lo = std::min(g.lat_first, g.lat_last), hi = std::max(g.lat_first, g.lat_last);
  if (south < lo || north > hi)
    throw InputError("window " + deg(south) + " to " + deg(north) +
                     " degrees north reaches outside the grid's latitudes " + deg(lo) + " to " + deg(hi));
  int64_t span = g.lat_last - g.lat_first;
  // Rows are taken north to south, whichever way the source stores them.
  bool north_first = span <= 0;
  for (int64_t k = 0; k < g.nj; ++k) {
    int64_t r = north_first ? k : g.nj - 1 - k;
    int64_t lat = along(g.lat_first, span, r, g.nj);
    if (lat >= south && lat <= north) c.rows.push_back(r);
  }
  if (c.rows.empty())
    throw InputError("window " + deg(south) + " to " + deg(north) + " degrees north holds no grid row");
  c.lat_north = along(g.lat_first, span, c.rows.front(), g.nj);
  c.lat_south = along(g.lat_first, span, c.rows.back(), g.nj);
  c.dlat = g.nj > 1 ? std::llabs(span) / (g.nj - 1) : 0;
}

// The columns seen from the west: column e (0 = westernmost) lies
// span·e/(ni − 1) east of base.
struct LonAxis {
  int64_t base, span, inc;
  bool global;  // the column after the last would be the first again
};

LonAxis lon_axis(const LatLonGrid& g) {
  LonAxis a;
  a.base = g.i_negative ? g.lon_last : g.lon_first;
  a.span = g.i_negative ? wrap(g.lon_first - g.lon_last, kFullCircle)
                        : wrap(g.lon_last - g.lon_first, kFullCircle);
  if (a.span == 0 && g.ni > 1) a.span = kFullCircle;  // first column repeated at the end
  a.inc = g.ni > 1 ? a.span / (g.ni - 1) : 0;
  a.global = g.ni > 1 && std::llabs(kFullCircle - a.span - a.inc) <= a.inc / 100;
  return a;
}

void cols_of(const LatLonGrid& g, const Window& w, Cut& c) {
  auto [base, span, inc, global] = lon_axis(g);

  int64_t west = micro(w.west), east = micro(w.east);
  while (east < west) east += kFullCircle;
  int64_t width = east - west;
  if (width > kFullCircle)
    throw InputError("window " + deg(west) + " to " + deg(east) +
                     " degrees east is wider than the full circle");
  int64_t start = wrap(west - base, kFullCircle);  // window's west edge east of base
  if (!global && (start > span || start + width > span))
    throw InputError("window " + deg(west) + " to " + deg(east) +
                     " degrees east reaches outside the grid's longitudes " + deg(base) + " to " +
                     deg(base + span));

  // Extended column e repeats column e mod ni one circle further east.
  int64_t limit = global ? 2 * g.ni : g.ni;
  auto offset = [&g, span = span](int64_t e) {
    return (e / g.ni) * kFullCircle + along(0, span, e % g.ni, g.ni);
  };
  int64_t e0 = 0;
  while (e0 < limit && offset(e0) < start) ++e0;
  for (int64_t e = e0; e < limit && static_cast<int64_t>(c.cols.size()) < g.ni && offset(e) <= start + width;
       ++e) {
    int64_t col = e % g.ni;
    c.cols.push_back(g.i_negative ? g.ni - 1 - col : col);
  }
  if (c.cols.empty())
    throw InputError("window " + deg(west) + " to " + deg(east) + " degrees east holds no grid column");
  c.lon_west = west + (offset(e0) - start);
  c.lon_east = c.lon_west + (offset(e0 + static_cast<int64_t>(c.cols.size()) - 1) - offset(e0));
  c.dlon = inc;
}

}  // namespace

Cut cut_window(const LatLonGrid& g, const std::optional<Window>& w) {
  if (g.ni < 1 || g.nj < 1)
    throw InputError("grid of " + std::to_string(g.ni) + " x " + std::to_string(g.nj) +
                     " points holds no field");
  Window whole;
  if (!w) {
    whole.south = static_cast<double>(std::min(g.lat_first, g.lat_last)) / kMicro;
    whole.north = static_cast<double>(std::max(g.lat_first, g.lat_last)) / kMicro;
    LonAxis a = lon_axis(g);
    whole.west = static_cast<double>(a.base) / kMicro;
    whole.east = static_cast<double>(a.base + a.span) / kMicro;
  }
  const Window& win = w ? *w : whole;
  if (win.south > win.north)
    throw InputError("window: south edge " + deg(micro(win.south)) + " lies north of north edge " +
                     deg(micro(win.north)));
  Cut c;
  rows_of(g, win, c);
  cols_of(g, win, c);
  return c;
}

}  // namespace i2m::grib
