#include "output/work_file.h"

namespace i2m {

WorkFile open_work_file(std::string_view, int32_t, int32_t, std::ostream&) { return {}; }

void write_work_records(WorkFile&, const RunConfig&, const WorkArrays&, std::ostream&) {}

void close_work_file(WorkFile&) {}

}  // namespace i2m
