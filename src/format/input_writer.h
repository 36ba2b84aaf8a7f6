// The writer of the input field file's framed records (format/input_records.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/constants.h"

namespace i2m {

// Whether a record of n values keeps its length within a length word.
constexpr bool fits_record(std::size_t n) { return n <= static_cast<std::size_t>(kMaxRecordBytes) / 4; }

// Bytes of one framed record of n values.
constexpr std::size_t framed_bytes(std::size_t n) { return 4 * n + 8; }

// The 4-byte length word that opens and closes a record of n values, for a
// writer that frames a record piece by piece; fits_record(n).
void store_length_word(unsigned char* dst, std::size_t n);

// Writes the framed record of the n host floats at `values` (already in file
// row order) to dst, which holds framed_bytes(n) bytes; fits_record(n).
void frame_values(unsigned char* dst, const float* values, std::size_t n);

// One framed record around `payload`, bytes already in file order: the
// length, the payload, the length.
std::string frame_record(std::string_view payload);

// The framed records back to back.
std::string frame_records(const std::vector<std::string>& payloads);

}  // namespace i2m
