// The control file, through the whole first stage: any content either
// configures a run or ends it through the program's own exceptions.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/failure.h"
#include "convert/driver/run_configuration.h"
#include "format/chain_names.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  i2m::fuzz::enter_scratch_dir();
  i2m::fuzz::put_file(std::string(i2m::kControlFileName), data, size);
  static const uint8_t date[] = "2024010112\n";
  i2m::fuzz::put_file(std::string(i2m::kDateFileName), date, sizeof date - 1);
  i2m::RunConfig cfg;
  i2m::WorkArrays wa;
  std::ostringstream out;
  try {
    i2m::read_run_configuration(cfg, wa, out);
    const std::string echo = out.str();
    if (std::count(echo.begin(), echo.end(), '\n') != 3) std::abort();
  } catch (const i2m::FileFault& e) {
    // The date file is good: every fault is the control file's.
    i2m::fuzz::check_report(e.what(), std::string(i2m::kControlFile) + ": ");
  } catch (const i2m::MemoryError&) {
  } catch (const i2m::OverflowError&) {
    // A grid too large to count is refused before the echo, as a run refuses it.
  }
  return 0;
}
