#include "output/surface_report.h"

namespace i2m {

void report_surface_values(const RunConfig&, const WorkArrays&, std::ostream&) {}

}  // namespace i2m
