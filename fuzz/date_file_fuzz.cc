// The date file, read by the first stage after a fixed good control file:
// any content either gives the date or ends the run with a fault that names
// the date file, after the whole configuration echo.
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/failure.h"
#include "convert/driver/run_configuration.h"
#include "format/chain_names.h"
#include "fuzz_support.h"

namespace {

constexpr char kControl[] = "Tiny case\n4 3 2\n0\n10000\n-20000\n12000\n-17000\n1000\n1000\n1000\n850\n";
constexpr char kEcho[] =
    " using hardwired stuff!            4           3           2\n"
    "   1000.00000       850.000000    \n"
    " Tiny\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  i2m::fuzz::enter_scratch_dir();
  i2m::fuzz::put_file(std::string(i2m::kControlFileName), reinterpret_cast<const uint8_t*>(kControl),
                      sizeof kControl - 1);
  i2m::fuzz::put_file(std::string(i2m::kDateFileName), data, size);
  i2m::RunConfig cfg;
  i2m::WorkArrays wa;
  std::ostringstream out;
  try {
    i2m::read_run_configuration(cfg, wa, out);
    if (cfg.adate.size() != 8) std::abort();
  } catch (const i2m::FileFault& e) {
    i2m::fuzz::check_report(e.what(), std::string(i2m::kDateFile) + ": ");
  }
  if (out.str() != kEcho) std::abort();
  return 0;
}
