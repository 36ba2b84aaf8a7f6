// Values that the input field file, the work file and the grid description
// file share with every program that reads or writes them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace i2m {

// The upstream decoder's missing flag, 9.999e20 as a 4-byte float.
inline constexpr float kUpstreamFlag = 9.999e20f;
// The system's own missing value in the 3D fields.
inline constexpr float kMissing = -99999.0f;

// Surface fields in the stack of the work file.
inline constexpr int32_t kSlots = 12;

// Surface stack slots, numbered from 1, in work-file order.
enum Slot : int {
  kLsm = 1,
  kMslp,
  kPsfc,
  kTopo,
  kSoilt1,
  kSoilm1,
  kSoilt2,
  kSoilm2,
  kSoilt3,
  kSoilm3,
  kSoilt4,
  kSoilm4,
};

// The longest record either file holds, in bytes: its length is a 32-bit
// signed count.
inline constexpr int64_t kMaxRecordBytes = (int64_t{1} << 31) - 1;

// Levels below the top five carry specific humidity in the input field file.
constexpr int32_t q_levels(int32_t nz) { return std::max(nz - 5, 0); }

}  // namespace i2m
