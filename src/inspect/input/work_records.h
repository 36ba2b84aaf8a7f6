// The model work file opened for inspection: its size checked against the
// grid description, then whole records or single values read by position.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/fdio.h"
#include "format/constants.h"
#include "format/grid_description.h"

namespace i2m::inspect {

// Record numbers, from 1: level k of 3D field f (0 = uw … 4 = tp), slot s.
inline int64_t record_of_level(const GridInfo& g, int f, int32_t k) {
  return i2m::record_of_level(g.nz(), f, k);
}
inline int64_t record_of_slot(const GridInfo& g, int s) { return i2m::record_of_slot(g.nz(), s); }
inline int64_t record_count(const GridInfo& g) { return work_record_count(g.nz()); }

// Neither -99999.0 nor NaN: a value the converter wrote. Inline: the checks
// ask it of every point.
inline bool present(float v) { return !std::isnan(v) && v != kMissing; }

struct WorkRecords {
  std::string path;
  UniqueFd fd;
  int64_t values = 0;  // per record: nx·ny
};

// Opens `path` and checks that it holds exactly the records that `g`, read
// from `gds_path`, describes. Throws LayoutError on any mismatch, IoError
// when it cannot be opened.
WorkRecords open_work_records(const std::string& path, const GridInfo& g, const std::string& gds_path);

// Record r into `out` (resized to hold it), in host byte order.
void read_record(const WorkRecords& w, int64_t r, std::vector<float>& out);

// Values first to first + out.size() - 1 of record r into `out`, in host byte
// order.
void read_values(const WorkRecords& w, int64_t r, int64_t first, std::span<float> out);

// The value at offset `index` (0 to nx·ny − 1) of record r.
float read_value(const WorkRecords& w, int64_t r, int64_t index);

}  // namespace i2m::inspect
