// Two work files, each with the grid description file beside it, compared:
// first their grids, levels and labels, then the values of every record that
// both layouts hold, point by point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspect/compare/tolerance.h"
#include "inspect/input/grid_point.h"

namespace i2m::inspect {

struct PairPaths {
  std::string work, grid;
};

// One record that differs; records are paired by field and level pressure.
struct RecordDiff {
  int64_t record_a = 0, record_b = 0;  // from 1
  std::string field, level, unit;
  int64_t points = 0;  // that differ, of
  int64_t of = 0;
  // Over the points present in both files: the largest difference, and the
  // largest relative to the larger magnitude, with where they are.
  double largest = 0, largest_relative = 0;
  std::optional<GridPoint> largest_at, relative_at;
  // Missing (-99999.0 or NaN) in one file only.
  int64_t missing_a_only = 0, missing_b_only = 0;
};

struct Comparison {
  // What the grid descriptions disagree on, or a file's layout fault: one
  // sentence each.
  std::vector<std::string> layout;
  bool values_compared = false;  // the grids agree in size and both files hold what their grid says
  int64_t records_compared = 0;
  std::vector<RecordDiff> records;  // that differ, in the order of A's records
  bool same() const { return layout.empty() && records.empty(); }
};

// Throws IoError when a file cannot be read; a file out of layout is a line
// of `layout`.
Comparison compare_pairs(const PairPaths& a, const PairPaths& b, const Tolerances& t);

}  // namespace i2m::inspect
