// Byte order of 4-byte words. The input field file is big-endian, the model
// work file little-endian; these helpers are correct on either kind of host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace i2m {

inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Reverses the bytes of a 32-bit word.
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// Reads a big-endian 32-bit word from p.
inline uint32_t load_be32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return kHostIsLittleEndian ? swap32(v) : v;
}

// Writes v as a big-endian 32-bit word at p.
inline void store_be32(unsigned char* p, uint32_t v) {
  if constexpr (kHostIsLittleEndian) v = swap32(v);
  std::memcpy(p, &v, 4);
}

// The big-endian float whose bytes lie at p, as a host float.
inline float be_float_at(const float* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return std::bit_cast<float>(kHostIsLittleEndian ? swap32(w) : w);
}

// Turns n big-endian 4-byte floats held at v into host floats, in place, as
// a reader does with what it has just read.
void load_be_floats_in_place(float* v, std::size_t n);

// Turns n host floats at src into big-endian 4-byte floats at dst.
void store_be_floats(unsigned char* dst, const float* src, std::size_t n);

// The same two for little-endian words; dst may be src itself.
void load_le_floats(float* dst, const unsigned char* src, std::size_t n);
void store_le_floats(unsigned char* dst, const float* src, std::size_t n);

}  // namespace i2m
