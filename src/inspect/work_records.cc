#include "inspect/work_records.h"

#include <bit>
#include <cerrno>
#include <unistd.h>
#include <utility>

#include "common/byteorder.h"
#include "common/failure.h"
#include "format/layout_error.h"
#include "inspect/regular_file.h"

namespace i2m::inspect {

namespace {

// Keeps each system call below the kernel's per-call transfer limit.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// Exactly n bytes from `offset`; a short file is a fault, since the size was
// checked on opening.
void read_at(const WorkRecords& w, int64_t offset, void* buf, std::size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    std::size_t want = n - got < kMaxChunk ? n - got : kMaxChunk;
    ssize_t r = ::pread(w.fd.get(), p + got, want, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(w.path, "read failed", errno);
    }
    if (r == 0) throw IoError(w.path, "ends early: the file shrank while it was read");
    got += static_cast<std::size_t>(r);
  }
}

// The work file is little-endian whatever the host.
void to_host(float* p, std::size_t n) {
  if constexpr (!kHostIsLittleEndian) {
    for (std::size_t i = 0; i < n; ++i) p[i] = std::bit_cast<float>(swap32(std::bit_cast<uint32_t>(p[i])));
  }
}

}  // namespace

WorkRecords open_work_records(const std::string& path, const GridInfo& g, const std::string& gds_path) {
  RegularFile f = open_regular_file(path);
  WorkRecords w{path, std::move(f.fd), int64_t{g.nx()} * g.ny()};
  // Below 2^31 bytes a record, as the parser makes sure, and fewer than 2^24
  // levels in a grid description file of at most 16 MiB: the product fits.
  const int64_t length = 4 * w.values;
  const int64_t want = record_count(g) * length;
  const int64_t size = f.size;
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
  read_at(w, ((r - 1) * w.values + first) * 4, out.data(), out.size() * 4);
  to_host(out.data(), out.size());
}

float read_value(const WorkRecords& w, int64_t r, int64_t index) {
  float v = 0;
  read_at(w, ((r - 1) * w.values + index) * 4, &v, 4);
  to_host(&v, 1);
  return v;
}

}  // namespace i2m::inspect
