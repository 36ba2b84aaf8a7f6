// The first stage: the control file ./InputModelInf.txt, the work arrays, the
// configuration echo and the date file ./adate.txt.
#pragma once

#include <ostream>
#include <string>

#include "convert/run_config.h"
#include "convert/work_arrays.h"
#include "format/chain_names.h"

namespace i2m {

// Both are read from the working directory and named so in messages.
inline const std::string kControlFile = "./" + std::string(kControlFileName);
inline const std::string kDateFile = "./" + std::string(kDateFileName);

// Reads both files from the working directory, creates the work arrays and
// writes the three echo lines to `out`.
void read_run_configuration(RunConfig& cfg, WorkArrays& wa, std::ostream& out);

}  // namespace i2m
