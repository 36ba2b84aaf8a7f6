#include "format/input_writer.h"

#include <cstdint>

#include "common/byteorder.h"

namespace i2m {

void store_length_word(unsigned char* dst, std::size_t n) { store_be32(dst, static_cast<uint32_t>(4 * n)); }

void frame_values(unsigned char* dst, const float* values, std::size_t n) {
  store_length_word(dst, n);
  store_be_floats(dst + 4, values, n);
  store_length_word(dst + 4 + 4 * n, n);
}

std::string frame_record(std::string_view payload) {
  std::string s(payload.size() + 8, '\0');
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  store_be32(p, static_cast<uint32_t>(payload.size()));
  payload.copy(s.data() + 4, payload.size());
  store_be32(p + 4 + payload.size(), static_cast<uint32_t>(payload.size()));
  return s;
}

std::string frame_records(const std::vector<std::string>& payloads) {
  std::string s;
  for (const std::string& p : payloads) s += frame_record(p);
  return s;
}

}  // namespace i2m
