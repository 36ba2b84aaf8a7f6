#include "inspect/input/work_records.h"

#include <utility>

#include "format/layout_error.h"
#include "format/work_records.h"
#include "inspect/input/regular_file.h"

namespace i2m::inspect {

WorkRecords open_work_records(const std::string& path, const GridInfo& g, const std::string& gds_path) {
  OpenedInput f = open_regular_file(path);
  WorkRecords w{path, std::move(f.fd), int64_t{g.nx()} * g.ny()};
  // Below 2^31 bytes a record, as the parser makes sure, and fewer than 2^24
  // levels in a grid description file of at most 16 MiB: the product fits.
  const int64_t length = 4 * w.values;
  const int64_t want = record_count(g) * length;
  const int64_t size = f.status.st_size;
  if (size != want) {
    std::string fault = std::to_string(size) + " bytes, but " + gds_path + " describes " +
                        std::to_string(record_count(g)) + " records of " + std::to_string(length) +
                        " bytes, " + std::to_string(want) + " bytes";
    if (size % length == 0) fault += "; the file holds " + std::to_string(size / length) + " records";
    throw LayoutError(path, fault);
  }
  return w;
}

void read_record(const WorkRecords& w, int64_t r, std::vector<float>& out) {
  out.resize(static_cast<std::size_t>(w.values));
  read_values(w, r, 0, out);
}

void read_values(const WorkRecords& w, int64_t r, int64_t first, std::span<float> out) {
  read_work_values(w.fd.get(), ((r - 1) * w.values + first) * 4, out.data(), out.size(), w.path);
}

float read_value(const WorkRecords& w, int64_t r, int64_t index) {
  float v = 0;
  read_work_values(w.fd.get(), ((r - 1) * w.values + index) * 4, &v, 1, w.path);
  return v;
}

}  // namespace i2m::inspect
