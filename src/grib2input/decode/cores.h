// How many processors a run may use.
#pragma once

namespace i2m::grib {

// The processors this process may run on (its affinity mask, which taskset,
// cgroups' cpusets and batch schedulers set), at least 1.
unsigned usable_cores();

}  // namespace i2m::grib
