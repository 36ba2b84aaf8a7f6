// The input field file: big-endian sequential records, each a 4-byte length
// L, L bytes of payload, L again. A payload holds one horizontal field of
// nx × ny 4-byte floats, rows north to south. The records come in groups, in
// this order. format/input_reader.h reads them, format/input_writer.h writes
// them.
#pragma once

#include <array>
#include <cstdint>

#include "format/constants.h"

namespace i2m {

enum class InputField {
  kTopo,
  kLsm,
  kPsfc,
  kUw,
  kVw,
  kHt,
  kMslp,
  kTp,
  kRh,
  kQ,
  kUnused,
  kSoilt1,
  kSoilt4,
  kSoilm1,
  kSoilm4,
};

// How many records a group holds.
enum class Extent { kOne, kLevels, kQLevels, kFive };

struct InputGroup {
  InputField field;
  Extent extent;
};

// Relative humidity is a fraction in the file; the five unused records are
// upstream fields that the converter skips.
inline constexpr std::array<InputGroup, 15> kInputGroups{{
    {InputField::kTopo, Extent::kOne},
    {InputField::kLsm, Extent::kOne},
    {InputField::kPsfc, Extent::kOne},
    {InputField::kUw, Extent::kLevels},
    {InputField::kVw, Extent::kLevels},
    {InputField::kHt, Extent::kLevels},
    {InputField::kMslp, Extent::kOne},
    {InputField::kTp, Extent::kLevels},
    {InputField::kRh, Extent::kLevels},
    {InputField::kQ, Extent::kQLevels},
    {InputField::kUnused, Extent::kFive},
    {InputField::kSoilt1, Extent::kOne},
    {InputField::kSoilt4, Extent::kOne},
    {InputField::kSoilm1, Extent::kOne},
    {InputField::kSoilm4, Extent::kOne},
}};

// Records in a group for nz levels (nz ≥ 0).
constexpr int64_t records_in(const InputGroup& g, int32_t nz) {
  switch (g.extent) {
    case Extent::kOne: return 1;
    case Extent::kLevels: return nz;
    case Extent::kQLevels: return q_levels(nz);
    case Extent::kFive: return 5;
  }
  return 0;
}

// The number (from 1) of the first record of field f for nz levels (nz ≥ 0);
// level k of a 3D field is the record k − 1 after it.
constexpr int64_t first_record_of(InputField f, int32_t nz) {
  int64_t n = 1;
  for (const InputGroup& g : kInputGroups) {
    if (g.field == f) return n;
    n += records_in(g, nz);
  }
  return 0;
}

// Records in the file for nz levels (nz ≥ 0).
constexpr int64_t input_record_count(int32_t nz) {
  int64_t n = 0;
  for (const InputGroup& g : kInputGroups) n += records_in(g, nz);
  return n;
}

}  // namespace i2m
