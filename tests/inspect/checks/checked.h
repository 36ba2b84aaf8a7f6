// The content checks run on a fixture, as the tests of the checks use them.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "inspect/checks/content_report.h"

namespace i2m::inspect::testing {

// Every check of `f`, written as fx.MULwrk in a temporary directory.
ContentReport checked(const Fixture& f);

// The lines of the checks that fail, in the report's order.
std::vector<std::string> failures(const ContentReport& r);

}  // namespace i2m::inspect::testing
