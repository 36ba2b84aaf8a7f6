#include "convert/output/surface_report.h"

#include <cstddef>
#include <cstdint>

#include "common/listout.h"
#include "format/chain_names.h"
#include "format/constants.h"

namespace i2m {

namespace {

// A one-point-wide grid puts the sample index at 0; its only point stands in.
std::size_t sample_index(int64_t v) { return v < 1 ? 1 : static_cast<std::size_t>(v); }

void report_point(const RunConfig& cfg, const WorkArrays& wa, std::size_t i, std::size_t j,
                  std::ostream& out) {
  const std::size_t offset = (j - 1) * static_cast<std::size_t>(cfg.nx) + (i - 1);
  for (int32_t k = 1; k <= kSlots; ++k)
    out << ListLine().text("field, value ").integer(k).real(wa.level(wa.slp(), k)[offset]).str();
}

}  // namespace

void report_surface_values(const RunConfig& cfg, const WorkArrays& wa, std::ostream& out) {
  out << ListLine().text("writing these sfc values to the ").text(kOutputTag).text("  file...").str();
  const int64_t nx = cfg.nx, ny = cfg.ny;
  report_point(cfg, wa, sample_index(nx / 2), sample_index(ny / 2), out);
  report_point(cfg, wa, sample_index(3 * nx / 4), sample_index(3 * ny / 4), out);
}

}  // namespace i2m
