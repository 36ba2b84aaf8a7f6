// One line per record of the work file: what it holds and its statistics.
#pragma once

#include <ostream>

#include "inspect/gdsinfo.h"
#include "inspect/work_records.h"

namespace i2m::inspect {

// Reads every record in turn; throws IoError if one cannot be read.
void print_record_table(const GridInfo& g, const WorkRecords& w, std::ostream& out);

}  // namespace i2m::inspect
