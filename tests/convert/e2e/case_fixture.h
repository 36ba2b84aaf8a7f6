// Cases for end-to-end runs: written into the working directory with the
// sample case writer, plus the work file such a case must convert to.
#pragma once

#include <string>

#include "samplecase/sample_case.h"

namespace i2m::testing {

// A sample case that needs no repair: every soil cell holds a value, so the
// converted surface fields are the input's.
SampleCase clean_case(int32_t nx, int32_t ny, int32_t nz);

// The exact bytes of the work file that a clean case converts to.
std::string expected_work_file(const SampleCase& c);

// The content of tests/convert/e2e/golden/`name`.
std::string golden(const std::string& name);

}  // namespace i2m::testing
