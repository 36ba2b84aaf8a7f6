// Completion of the soil fields of the surface stack: moisture capped, the
// flagged deep layers replaced, empty cells filled along their rows.
#pragma once

#include <cstddef>
#include <ostream>

#include "convert/run_config.h"
#include "convert/work_arrays.h"

namespace i2m {

// Decides from the slots' values at (1, 1) which of slots 5 to 12 are
// missing and replaced by their second layer, and writes the console lines
// of that; each slot's source then says where its values come from and how
// many times its rows are filled (cap_moisture and fill_rows do the work as
// each piece is written).
void complete_surface_fields(const RunConfig& cfg, WorkArrays& wa, std::ostream& out);

// Whether slot s holds soil moisture, which is capped before any fill.
bool is_moisture(int s);

// Soil moisture above 0.6 becomes 0.3, in place.
void cap_moisture(float* v, std::size_t n);

// One fill of each of `rows` rows of nx values, in place: the empty (zero)
// cells of a row take values from their neighbours in 15 sweeps, each a
// pass taking the right-hand neighbour and then a pass taking the left-hand
// one. Rows never exchange values.
void fill_rows(float* v, std::size_t nx, std::size_t rows);

}  // namespace i2m
