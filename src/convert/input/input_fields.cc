#include "convert/input/input_fields.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/byteorder.h"
#include "common/vector_clones.h"
#include "convert/input/input_watch.h"
#include "format/constants.h"

namespace i2m {

namespace {

I2M_VECTOR_CLONES void load_3d(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = be_float_at(v + i);
    v[i] = f == kUpstreamFlag ? kMissing : f;
  }
}

// The product is taken for every value in a loop of its own: under the
// condition the multiplication would keep the loop from vectorising.
I2M_VECTOR_CLONES void load_percent(float* v, std::size_t n) {
  constexpr std::size_t kBlock = 512;
  float percent[kBlock];
  for (std::size_t b = 0; b < n; b += kBlock) {
    float* w = v + b;
    const std::size_t m = std::min(kBlock, n - b);
    for (std::size_t i = 0; i < m; ++i) percent[i] = be_float_at(w + i) * 100.0f;
    for (std::size_t i = 0; i < m; ++i) w[i] = be_float_at(w + i) != kUpstreamFlag ? percent[i] : kMissing;
  }
}

I2M_VECTOR_CLONES void load_surface(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = be_float_at(v + i);
    v[i] = f == kUpstreamFlag ? 0.0f : f;
  }
}

}  // namespace

RecordReader::Decode decoder_of(InputField f) {
  switch (f) {
    case InputField::kUw:
    case InputField::kVw:
    case InputField::kHt:
    case InputField::kTp:
    case InputField::kQ: return load_3d;
    case InputField::kRh: return load_percent;
    case InputField::kLsm:
    case InputField::kUnused: return load_be_floats_in_place;
    case InputField::kTopo:
    case InputField::kPsfc:
    case InputField::kMslp:
    case InputField::kSoilt1:
    case InputField::kSoilt4:
    case InputField::kSoilm1:
    case InputField::kSoilm4: return load_surface;
  }
  return load_be_floats_in_place;
}

InputField field_of_slot(int s) {
  switch (s) {
    case kLsm: return InputField::kLsm;
    case kMslp: return InputField::kMslp;
    case kPsfc: return InputField::kPsfc;
    case kTopo: return InputField::kTopo;
    case kSoilt1: return InputField::kSoilt1;
    case kSoilm1: return InputField::kSoilm1;
    case kSoilt4: return InputField::kSoilt4;
    case kSoilm4: return InputField::kSoilm4;
    default: return InputField::kUnused;
  }
}

InputFields::InputFields(UniqueFd fd, std::string name, const struct stat& at_open, int32_t nx, int32_t ny,
                         int32_t nz)
    : fd_(std::move(fd)),
      name_(std::move(name)),
      at_open_(at_open),
      nx_(static_cast<uint64_t>(nx)),
      ny_(static_cast<uint64_t>(ny)),
      nz_(nz) {}

void InputFields::read(const WorkArrays& wa, InputField f, const Piece& piece, float* dst,
                       const int32_t* from) const {
  const std::size_t nxy = nx_ * ny_;
  const auto record = [&](int32_t i) {  // of level i of the piece, from 0
    const int32_t level = from != nullptr ? from[piece.k - 1 + i] : piece.k + i;
    return static_cast<std::size_t>(first_record_of(f, nz_) + level - 1);
  };
  // Grid point (1, 1) of a field, where it was read, must hold what the
  // first reading found there.
  const auto check_first_point = [&](const float* field, std::size_t r) {
    if (std::memcmp(field, &wa.record_word()[r - 1], 4) != 0) throw changed_while_read(name_);
  };
  if (piece.levels == 1) {
    const std::size_t r = record(0);
    const std::size_t got =
        read_rows_at(fd_.get(), wa.record_offset()[r - 1], nx_, ny_, piece.row, piece.rows, dst, name_);
    if (got < 4 * nx_ * piece.rows) throw changed_while_read(name_);
    if (piece.row == 0) check_first_point(dst, r);
  } else {
    // Whole levels: each run of them whose records follow one another, with
    // nothing between them but their framing, in one read.
    const auto payload = static_cast<int64_t>(4 * nxy);
    for (int32_t i = 0; i < piece.levels;) {
      int32_t n = 1;
      while (i + n < piece.levels && record(i + n) == record(i + n - 1) + 1 &&
             wa.record_offset()[record(i + n) - 1] == wa.record_offset()[record(i + n - 1) - 1] + payload + 8)
        ++n;
      const std::size_t got = read_records_at(fd_.get(), wa.record_offset()[record(i) - 1], nx_, ny_,
                                              static_cast<uint64_t>(n), dst + i * nxy, name_);
      if (got < static_cast<std::size_t>(n) * (4 * nxy + 8) - 8) throw changed_while_read(name_);
      for (int32_t m = i; m < i + n; ++m) check_first_point(dst + m * nxy, record(m));
      i += n;
    }
  }
  decoder_of(f)(dst, static_cast<std::size_t>(piece.levels) * piece.rows * nx_);
}

void InputFields::finish() {
  require_unchanged(fd_.get(), name_, at_open_);
  close_checked(fd_, name_);
}

}  // namespace i2m
