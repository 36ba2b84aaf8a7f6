#include "input/read_input_fields.h"

namespace i2m {

void read_input_fields(std::string_view, const RunConfig&, WorkArrays&, std::ostream&) {}

}  // namespace i2m
