#include "common/byteorder.h"

#include "common/vector_clones.h"

namespace i2m {

namespace {

inline uint32_t le(uint32_t v) { return kHostIsLittleEndian ? v : swap32(v); }

}  // namespace

I2M_VECTOR_CLONES void load_be_floats_in_place(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) v[i] = be_float_at(v + i);
}

void store_be_floats(unsigned char* dst, const float* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + i, 4);
    store_be32(dst + 4 * i, v);
  }
}

void load_le_floats(float* dst, const unsigned char* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    v = le(v);
    std::memcpy(dst + i, &v, 4);
  }
}

void store_le_floats(unsigned char* dst, const float* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + i, 4);
    v = le(v);
    std::memcpy(dst + 4 * i, &v, 4);
  }
}

}  // namespace i2m
