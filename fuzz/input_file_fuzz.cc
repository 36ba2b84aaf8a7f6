// The input field file, through the whole reading stage. The first three
// bytes choose a small grid, the rest is the file. It is read once as a
// regular file and once through a pipe (no seeking): both must end the same
// way, with the same fault or the same arrays.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/failure.h"
#include "common/namefield.h"
#include "convert/input/read_input_fields.h"
#include "convert/run_config.h"
#include "convert/work_arrays.h"
#include "format/constants.h"
#include "fuzz_support.h"

namespace {

struct Outcome {
  bool ok = false;
  std::string fault;  // the error report without the file name
  i2m::WorkArrays wa;
};

Outcome read_as(const std::string& path, const i2m::RunConfig& cfg) {
  Outcome o;
  o.wa = i2m::make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
  std::ostringstream out, err;
  try {
    i2m::read_input_fields(path, cfg, o.wa, out, err);
    o.ok = true;
  } catch (const i2m::FileFault& e) {
    const std::string what = e.what();
    i2m::fuzz::check_report(what, path + ": ");
    o.fault = what.substr(path.size() + 2);
  }
  if (out.str() != " OPEN FILE " + path + "\n") std::abort();
  // Each warning is one printable line naming the file.
  std::istringstream warnings(err.str());
  for (std::string line; std::getline(warnings, line);)
    i2m::fuzz::check_report(line, "Input2ModelData: warning: " + path + ": ");
  return o;
}

// Everything the stage fills; the five unused records and all of the
// specific humidity but its first points only pass through dummy.
bool same_fields(const i2m::WorkArrays& a, const i2m::WorkArrays& b) {
  const std::size_t n3 = a.nxy() * a.nlev() * sizeof(float);
  using i2m::Array;
  for (Array f : {Array::ht, Array::tp, Array::uw, Array::vw, Array::rh})
    if (n3 > 0 && std::memcmp(a[f], b[f], n3) != 0) return false;
  if (a.nlev() > 0 && std::memcmp(a.q11(), b.q11(), a.nlev() * sizeof(float)) != 0) return false;
  return std::memcmp(a.slp(), b.slp(), a.nxy() * i2m::kSlots * sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  i2m::fuzz::enter_scratch_dir();
  i2m::RunConfig cfg;
  cfg.nx = 1 + data[0] % 8;
  cfg.ny = 1 + data[1] % 8;
  cfg.nz = data[2] % 14 - 1;  // -1 … 12: no levels, fewer than five, more
  data += 3;
  size -= 3;

  i2m::fuzz::put_file("anl.bin", data, size);
  Outcome file = read_as("anl.bin", cfg);

  int p[2];
  if (pipe(p) != 0 || fcntl(p[1], F_SETPIPE_SZ, 1 << 20) < 0) std::abort();
  if (write(p[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(p[1]);
  // The stage opens by name; this name reopens the pipe's read end.
  Outcome piped = read_as("/proc/self/fd/" + std::to_string(p[0]), cfg);
  close(p[0]);

  if (file.ok != piped.ok || file.fault != piped.fault) std::abort();
  if (file.ok && !same_fields(file.wa, piped.wa)) std::abort();
  return 0;
}
