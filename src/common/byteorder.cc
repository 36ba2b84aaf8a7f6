#include "common/byteorder.h"

namespace i2m {

namespace {

inline uint32_t le(uint32_t v) { return kHostIsLittleEndian ? v : swap32(v); }

}  // namespace

// Every input value passes through here. The baseline x86-64 instruction set
// has no vector byte shuffle, so the loop is also built for processors that
// have one and the best is picked when the program starts.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "ssse3", "default")))
#endif
void load_be_floats(float* dst, const unsigned char* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t v = load_be32(src + 4 * i);
    std::memcpy(dst + i, &v, 4);
  }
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
