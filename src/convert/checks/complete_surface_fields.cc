#include "convert/checks/complete_surface_fields.h"

#include <algorithm>
#include <cstddef>

#include "common/listout.h"
#include "format/constants.h"

namespace i2m {

namespace {

constexpr std::size_t kSweeps = 15;

// Fills the empty (zero) cells of one row from their neighbours with kSweeps
// sweeps, each a pass taking the right-hand neighbour and then a pass taking
// the left-hand one.
void fill_row(float* r, std::size_t nx) {
  // The first sweep. The pass taking the right-hand neighbour reads only cells
  // it has not changed yet, so it is a select that vectorises; the pass taking
  // the left-hand neighbour carries each value on along the row.
  for (std::size_t i = 0; i + 1 < nx; ++i) {
    const float here = r[i];
    const float next = r[i + 1];
    r[i] = ((here == 0.0f) & (next != 0.0f)) ? next : here;
  }
  for (std::size_t i = 1; i < nx; ++i)
    if (r[i] == 0.0f && r[i - 1] != 0.0f) r[i] = r[i - 1];

  // Now every empty cell lies in a run at the start of the row. Each later
  // sweep gives the run's last cell the first value of the row and changes
  // nothing else, so the remaining sweeps together fill kSweeps - 1 cells.
  std::size_t first = 0;
  while (first < nx && r[first] == 0.0f) ++first;
  if (first == nx) return;
  const std::size_t from = first > kSweeps - 1 ? first - (kSweeps - 1) : 0;
  std::fill(r + from, r + first, r[first]);
}

}  // namespace

bool is_moisture(int s) { return s == kSoilm1 || s == kSoilm2 || s == kSoilm3 || s == kSoilm4; }

void cap_moisture(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) v[i] = v[i] > 0.6f ? 0.3f : v[i];
}

void fill_rows(float* v, std::size_t nx, std::size_t rows) {
  for (std::size_t j = 0; j < rows; ++j) fill_row(v + j * nx, nx);
}

void complete_surface_fields(const RunConfig& /*cfg*/, WorkArrays& wa, std::ostream& out) {
  out << ListLine().text("going to use nsfcfld= ").integer(kSlots).str();
  // The moisture is capped, which no flag feels, and then each slot in turn
  // is checked, replaced when it is a flagged deep layer, and filled.
  auto& source = wa.slot_source();
  for (int k = kSoilt1; k <= kSlots; ++k) {
    SlotSource& src = source[static_cast<std::size_t>(k - 1)];
    if (wa.slot11()[static_cast<std::size_t>(k - 1)] == kMissing) {
      out << ListLine().text("SURFACE DATA MISSING... ").integer(k).str();
      // Only the deep layers have a stand-in: the second layer, as filled.
      if (k == kSoilt3 || k == kSoilt4) {
        out << ListLine().text("filling soil temp data...").str();
        src = source[kSoilt2 - 1];
      } else if (k == kSoilm3 || k == kSoilm4) {
        out << ListLine().text("filling soil moisture data...").str();
        src = source[kSoilm2 - 1];
      }
    }
    ++src.fills;
  }
}

}  // namespace i2m
