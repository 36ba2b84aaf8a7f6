// The whole report as one JSON document, for workflow managers and
// dashboards. docs/checks.md lists its members.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "format/grid_description.h"
#include "inspect/checks/content_report.h"

namespace i2m::inspect {

struct JsonFiles {
  std::string work, grid;
};

// The summary, the record table, every check made and the warnings.
void print_json_report(const JsonFiles& files, const GridInfo& g, const ContentReport& report, int status,
                       std::ostream& out);

// The document when the layout check fails and no record can be read.
void print_json_layout_failure(const JsonFiles& files, const std::string& message, int status,
                               const std::vector<std::string>& warnings, std::ostream& out);

}  // namespace i2m::inspect
