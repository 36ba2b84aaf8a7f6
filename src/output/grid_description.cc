#include "output/grid_description.h"

namespace i2m {

void write_grid_description(const std::string&, std::string_view, const RunConfig&, const WorkArrays&,
                            std::ostream&) {}

}  // namespace i2m
