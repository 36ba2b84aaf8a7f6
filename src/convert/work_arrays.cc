#include "convert/work_arrays.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <sys/mman.h>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "format/input_reader.h"
#include "format/input_records.h"

namespace i2m {

namespace {

constexpr std::size_t kAlign = 64;
// A field of this many values or more has a size in bytes that 64 bits
// cannot be trusted to count.
constexpr uint64_t kMaxElements = uint64_t{1} << 62;

// Refuses a field of the given extents whose values cannot be counted; a
// field with an extent below 1 has none.
void check_countable(std::initializer_list<int32_t> extents) {
  for (int32_t e : extents)
    if (e < 1) return;
  uint64_t n = 1;
  for (int32_t e : extents)
    if (__builtin_mul_overflow(n, static_cast<uint64_t>(e), &n) || n >= kMaxElements) throw OverflowError();
}
// Bytes of a piece: small enough to stay in the second-level cache between
// its reading and its writing, large enough that the system calls cost
// little.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;

}  // namespace

WorkArrays::WorkArrays(WorkArrays&& o) noexcept : s_(std::exchange(o.s_, {})) {}

WorkArrays& WorkArrays::operator=(WorkArrays&& o) noexcept {
  if (this != &o) {
    release();
    s_ = std::exchange(o.s_, {});
  }
  return *this;
}

WorkArrays::~WorkArrays() { release(); }

void WorkArrays::release() {
  if (s_.base != nullptr) munmap(s_.base, s_.bytes);
  s_ = {};
}

std::size_t piece_rows(int32_t nx, int32_t ny) {
  if (nx < 1 || ny < 1) return 0;
  const std::size_t row = 4 * static_cast<std::size_t>(nx);
  return std::clamp<std::size_t>(kPieceBytes / row, 1, std::min<std::size_t>(kMaxRowsPerRead, ny));
}

std::size_t piece_levels(int32_t nx, int32_t ny) {
  const std::size_t rows = piece_rows(nx, ny);
  if (rows == 0 || rows < static_cast<std::size_t>(ny)) return rows == 0 ? 0 : 1;
  const std::size_t field = 4 * static_cast<std::size_t>(nx) * rows;
  // Each level takes ny places of a read and the framing before it one.
  return std::max<std::size_t>(1, std::min(kPieceBytes / field, (kMaxPlacesPerRead + 1) / (rows + 1)));
}

WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz) {
  // The fields pass through in pieces, but a grid whose levels or surface
  // stack could not even be counted is refused before anything is read.
  check_countable({nx, ny, nz});
  check_countable({nx, ny, static_cast<int32_t>(kSlots)});
  WorkArrays w;
  w.s_.nlev = nz < 1 ? 0 : static_cast<std::size_t>(nz);
  w.s_.records = static_cast<std::size_t>(input_record_count(std::max(nz, 0)));
  // A grid whose fields do not fit a record has no piece to read.
  const bool fits = nx >= 1 && ny >= 1 &&
                    uint64_t{4} * static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny) <=
                        static_cast<uint64_t>(kMaxRecordBytes);
  w.s_.piece_rows = fits ? piece_rows(nx, ny) : 0;
  w.s_.piece_levels = fits ? piece_levels(nx, ny) : 0;
  if (fits) {
    w.s_.nx = static_cast<std::size_t>(nx);
    w.s_.ny = static_cast<std::size_t>(ny);
  }
  const std::size_t piece = w.s_.piece_levels * w.s_.piece_rows * w.s_.nx;

  // Sizes in bytes, in the order the arrays lie in the mapping; each starts
  // on its own cache line. Below 2^40 each, as nz and nx are below 2^31.
  constexpr std::size_t kLevelArrays = static_cast<std::size_t>(Array::count);
  constexpr std::size_t kBuffers = static_cast<std::size_t>(Buffer::count);
  std::vector<uint64_t> sizes(kLevelArrays, 4 * uint64_t{w.s_.nlev});
  sizes.push_back(4 * uint64_t{w.s_.nlev});     // rh_from
  sizes.push_back(8 * uint64_t{w.s_.records});  // record_offset
  sizes.push_back(4 * uint64_t{w.s_.records});  // record_word
  for (std::size_t b = 0; b < kBuffers; ++b) sizes.push_back(4 * uint64_t{piece});
  std::vector<uint64_t> offsets;
  uint64_t total = 0;
  for (uint64_t size : sizes) {
    offsets.push_back(total);
    total += (size + kAlign - 1) & ~uint64_t{kAlign - 1};
  }
  if (total > SIZE_MAX) throw MemoryError("work arrays of " + std::to_string(total) + " bytes");
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw MemoryError("work arrays of " + std::to_string(total) + " bytes");
  w.s_.base = p;
  w.s_.bytes = total;
  const auto at = [&](std::size_t n) { return static_cast<unsigned char*>(p) + offsets[n]; };
  std::size_t n = 0;
  for (; n < kLevelArrays; ++n) w.s_.levels[n] = reinterpret_cast<float*>(at(n));
  w.s_.rh_from = reinterpret_cast<int32_t*>(at(n++));
  w.s_.record_offset = reinterpret_cast<int64_t*>(at(n++));
  w.s_.record_word = reinterpret_cast<uint32_t*>(at(n++));
  for (std::size_t b = 0; b < kBuffers; ++b) w.s_.buffers[b] = reinterpret_cast<float*>(at(n++));
  return w;
}

}  // namespace i2m
