// The input field file, through both readings. The first three bytes choose
// a small grid, the rest is the file. Any content is either refused with one
// line naming the file, or read the same way twice: each field the second
// reading takes a piece of rows at a time equals its record as a sequential
// reader reads it whole, and the values at grid point (1, 1) that the first
// reading took are those of the records.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/open_nonblocking.h"
#include "convert/input/read_input_fields.h"
#include "convert/run_config.h"
#include "convert/work_arrays.h"
#include "format/input_reader.h"
#include "format/input_records.h"
#include "fuzz_support.h"

namespace {

// Every record read whole, in order, against what the two readings found:
// the second reading both a level at a time and as the work file's writer
// takes the levels, several at a time where they fit.
void compare_with_whole_records(const std::string& path, const i2m::RunConfig& cfg, i2m::WorkArrays& wa,
                                const i2m::InputFields& in) {
  const int32_t nz = cfg.nz < 0 ? 0 : cfg.nz;
  const std::size_t nxy = wa.nx() * wa.ny();
  i2m::UniqueFd fd = i2m::open_regular_for_reading(path);
  i2m::RecordReader whole(fd.get(), path, cfg.nx, cfg.ny, i2m::input_record_count(nz));
  for (const i2m::InputGroup& g : i2m::kInputGroups) {
    const auto n = static_cast<int32_t>(i2m::records_in(g, nz));
    if (n == 0) continue;
    std::vector<float> fields(nxy * static_cast<std::size_t>(n));
    for (int32_t k = 1; k <= n; ++k) whole.read(fields.data() + (k - 1) * nxy, i2m::decoder_of(g.field));
    const float* points = i2m::first_points(g.field, wa);
    for (int32_t k = 1; k <= n; ++k)
      if (points != nullptr && std::memcmp(&points[k - 1], &fields[(k - 1) * nxy], 4) != 0) std::abort();
    if (g.field == i2m::InputField::kQ || g.field == i2m::InputField::kUnused) continue;
    std::vector<float> alone(fields.size()), together(fields.size());
    for (int32_t k = 1; k <= n; ++k)
      wa.for_each_piece(1, [&](i2m::Piece p) {
        p.k = k;
        in.read(wa, g.field, p, alone.data() + (k - 1) * nxy + p.row * wa.nx());
      });
    wa.for_each_piece(n, [&](const i2m::Piece& p) {
      in.read(wa, g.field, p, together.data() + (p.k - 1) * nxy + p.row * wa.nx());
    });
    if (std::memcmp(fields.data(), alone.data(), 4 * fields.size()) != 0) std::abort();
    if (std::memcmp(fields.data(), together.data(), 4 * fields.size()) != 0) std::abort();
  }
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

  const std::string path = "anl.bin";
  i2m::fuzz::put_file(path, data, size);
  i2m::WorkArrays wa = i2m::make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
  std::ostringstream out, err;
  i2m::InputFields in;
  bool read = false;
  try {
    in = i2m::read_input_fields(path, cfg, wa, out, err);
    read = true;
  } catch (const i2m::FileFault& e) {
    i2m::fuzz::check_report(e.what(), path + ": ");
  }
  // A file the first reading accepts is read whole without a fault.
  if (read) {
    try {
      compare_with_whole_records(path, cfg, wa, in);
      in.finish();
    } catch (...) {
      std::abort();
    }
  }
  if (out.str() != " OPEN FILE " + path + "\n") std::abort();
  // Each warning is one printable line naming the file.
  std::istringstream warnings(err.str());
  for (std::string line; std::getline(warnings, line);)
    i2m::fuzz::check_report(line, "Input2ModelData: warning: " + path + ": ");
  return 0;
}
