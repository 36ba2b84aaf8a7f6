#include "inspect/compare/compare.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "format/layout_error.h"
#include "inspect/input/gdsinfo.h"
#include "inspect/input/grid_point.h"
#include "inspect/input/work_records.h"
#include "inspect/text_format.h"

namespace i2m::inspect {

namespace {

// Values read from each file at a time: large reads, two buffers of 4 MiB.
constexpr int64_t kChunk = int64_t{1} << 20;
constexpr int64_t kBlock = 256;

std::string label_text(const FieldLabel& l) {
  return '"' + l.name + " (" + (l.unit.empty() ? " " : l.unit) + ")\"";
}

std::string hpa_list(const std::vector<float>& pa) {
  std::string s;
  for (float p : pa) {
    if (!s.empty()) s += ' ';
    s += format_hpa(p);
  }
  return s + " hPa";
}

std::vector<float> only_in(const std::vector<float>& x, const std::vector<float>& y) {
  std::vector<float> r;
  for (float p : x)
    if (std::find(y.begin(), y.end(), p) == y.end()) r.push_back(p);
  return r;
}

void compare_grids(const GridInfo& a, const GridInfo& b, std::vector<std::string>& layout) {
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20}) {
    if (a.kgds[n] == b.kgds[n]) continue;
    // The file carries element 20 on the line labelled kgds(12).
    const std::string name = n == 20 ? "kgds(20), on the kgds(12) line," : "kgds(" + std::to_string(n) + ")";
    layout.push_back("grid: " + name + " is " + std::to_string(a.kgds[n]) + " in A, " +
                     std::to_string(b.kgds[n]) + " in B");
  }
  if (a.pa != b.pa) {
    std::string s = "levels: " + std::to_string(a.nz()) + " in A, " + std::to_string(b.nz()) + " in B";
    const std::vector<float> a_only = only_in(a.pa, b.pa), b_only = only_in(b.pa, a.pa);
    if (!a_only.empty()) s += "; only in A: " + hpa_list(a_only);
    if (!b_only.empty()) s += "; only in B: " + hpa_list(b_only);
    if (a_only.empty() && b_only.empty()) s += ", the same pressures in another order";
    layout.push_back(s);
  }
  for (int f = 0; f < kFields3d; ++f) {
    if (a.fields[f].name != b.fields[f].name || a.fields[f].unit != b.fields[f].unit)
      layout.push_back("labels: field " + std::to_string(f + 1) + " is " + label_text(a.fields[f]) +
                       " in A, " + label_text(b.fields[f]) + " in B");
  }
  for (int s = 0; s < kSlots; ++s) {
    if (a.slots[s].name != b.slots[s].name || a.slots[s].unit != b.slots[s].unit)
      layout.push_back("labels: slot " + std::to_string(s + 1) + " is " + label_text(a.slots[s]) + " in A, " +
                       label_text(b.slots[s]) + " in B");
  }
}

// Points first to first + n - 1 of one pair of records, into `d`.
void compare_chunk(const GridInfo& g, const Tolerance& t, const float* a, const float* b, int64_t first,
                   int64_t n, RecordDiff& d) {
  for (int64_t i = 0; i < n; ++i) {
    const float x = a[i], y = b[i];
    if (std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y) || (std::isnan(x) && std::isnan(y)))
      continue;
    const bool ax = !present(x), ay = !present(y);
    if (ax || ay) {
      // A NaN against -99999.0 differs, but neither file holds a value there.
      if (ax && !ay) ++d.missing_a_only;
      if (ay && !ax) ++d.missing_b_only;
      ++d.points;
      continue;
    }
    if (!t.exact() && within(t, x, y)) continue;
    ++d.points;
    const double diff = std::fabs(static_cast<double>(x) - static_cast<double>(y));
    const double scale = std::max(std::fabs(static_cast<double>(x)), std::fabs(static_cast<double>(y)));
    const double rel = scale > 0 ? diff / scale : 0.0;
    if (!d.largest_at || diff > d.largest) d.largest = diff, d.largest_at = point_of(g, first + i);
    if (!d.relative_at || rel > d.largest_relative)
      d.largest_relative = rel, d.relative_at = point_of(g, first + i);
  }
}

struct Side {
  GridInfo g;
  WorkRecords w;
};

RecordDiff compare_records(const Side& a, const Side& b, int64_t ra, int64_t rb, const Tolerance& t,
                           std::vector<float>& va, std::vector<float>& vb) {
  RecordDiff d;
  d.record_a = ra;
  d.record_b = rb;
  const int64_t n = a.w.values;
  d.of = n;
  for (int64_t first = 0; first < n; first += kChunk) {
    const int64_t m = std::min(kChunk, n - first);
    va.resize(static_cast<std::size_t>(m));
    vb.resize(static_cast<std::size_t>(m));
    read_values(a.w, ra, first, va);
    read_values(b.w, rb, first, vb);
    // Most values are bit for bit the same: blocks that memcmp finds equal
    // cost a vector compare, and only the others are looked at point by point.
    for (int64_t b0 = 0; b0 < m; b0 += kBlock) {
      const int64_t nb = std::min(kBlock, m - b0);
      const float* x = va.data() + b0;
      const float* y = vb.data() + b0;
      if (std::memcmp(x, y, static_cast<std::size_t>(nb) * sizeof(float)) != 0)
        compare_chunk(a.g, t, x, y, first + b0, nb, d);
    }
  }
  return d;
}

// Opens the work file of `p` if its grid description is out of layout or
// the work file holds another size, says so in `layout`.
std::optional<Side> open_side(const PairPaths& p, std::vector<std::string>& layout) {
  try {
    GridInfo g = read_gdsinfo(p.grid);
    WorkRecords w = open_work_records(p.work, g, p.grid);
    return Side{std::move(g), std::move(w)};
  } catch (const LayoutError& e) {
    layout.push_back(e.what());
    return std::nullopt;
  }
}

}  // namespace

Comparison compare_pairs(const PairPaths& pa, const PairPaths& pb, const Tolerances& t) {
  Comparison c;
  std::optional<Side> a = open_side(pa, c.layout), b = open_side(pb, c.layout);
  if (!a || !b) return c;
  compare_grids(a->g, b->g, c.layout);
  if (a->g.nx() != b->g.nx() || a->g.ny() != b->g.ny()) return c;
  c.values_compared = true;
  std::vector<float> va, vb;
  auto run = [&](int64_t ra, int64_t rb, std::size_t name, const FieldLabel& label, std::string level) {
    RecordDiff d = compare_records(*a, *b, ra, rb, t.of(name), va, vb);
    ++c.records_compared;
    if (d.points == 0) return;
    d.field = label.name;
    d.unit = unit_of(label);
    d.level = std::move(level);
    c.records.push_back(std::move(d));
  };
  for (int f = 0; f < kFields3d; ++f) {
    for (int32_t k = 1; k <= a->g.nz(); ++k) {
      const float p = a->g.pa[static_cast<std::size_t>(k - 1)];
      const auto at = std::find(b->g.pa.begin(), b->g.pa.end(), p);
      if (at == b->g.pa.end()) continue;
      const auto kb = static_cast<int32_t>(at - b->g.pa.begin()) + 1;
      run(record_of_level(a->g, f, k), record_of_level(b->g, f, kb), static_cast<std::size_t>(f),
          a->g.fields[f], level_text(p));
    }
  }
  for (int s = 1; s <= kSlots; ++s)
    run(record_of_slot(a->g, s), record_of_slot(b->g, s), static_cast<std::size_t>(kFields3d + s - 1),
        a->g.slots[s - 1], "slot " + std::to_string(s));
  return c;
}

}  // namespace i2m::inspect
