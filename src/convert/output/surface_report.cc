#include "convert/output/surface_report.h"

#include <cstdint>

#include "common/listout.h"
#include "format/chain_names.h"
#include "format/constants.h"

namespace i2m {

namespace {

// A one-point-wide grid puts the sample index at 0; its only point stands in.
std::size_t sample_index(int64_t v) { return v < 1 ? 1 : static_cast<std::size_t>(v); }

}  // namespace

std::array<std::size_t, 2> report_points(const RunConfig& cfg) {
  const int64_t nx = cfg.nx, ny = cfg.ny;
  const auto offset = [&](std::size_t i, std::size_t j) {
    return (j - 1) * static_cast<std::size_t>(nx) + (i - 1);
  };
  return {offset(sample_index(nx / 2), sample_index(ny / 2)),
          offset(sample_index(3 * nx / 4), sample_index(3 * ny / 4))};
}

void report_surface_values(const RunConfig& /*cfg*/, const WorkArrays& wa, std::ostream& out) {
  // The tag set off by two blanks, as in the work file's announcement.
  out << ListLine().text("writing these sfc values to the ").text(kOutputTag).text("  file...").str();
  for (std::size_t point = 0; point < 2; ++point)
    for (int32_t k = 1; k <= kSlots; ++k)
      out << ListLine()
                 .text("field, value ")
                 .integer(k)
                 .real(wa.samples()[point * kSlots + static_cast<std::size_t>(k - 1)])
                 .str();
}

}  // namespace i2m
