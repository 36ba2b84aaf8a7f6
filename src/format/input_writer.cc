#include "format/input_writer.h"

#include <cstdint>

#include "common/byteorder.h"

namespace i2m {

namespace {

void store_length(unsigned char* p, std::size_t bytes) { store_be32(p, static_cast<uint32_t>(bytes)); }

}  // namespace

void frame_values(unsigned char* dst, const float* values, std::size_t n) {
  store_length(dst, 4 * n);
  store_be_floats(dst + 4, values, n);
  store_length(dst + 4 + 4 * n, 4 * n);
}

std::string frame_record(std::string_view payload) {
  std::string s(payload.size() + 8, '\0');
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  store_length(p, payload.size());
  payload.copy(s.data() + 4, payload.size());
  store_length(p + 4 + payload.size(), payload.size());
  return s;
}

std::string frame_records(const std::vector<std::string>& payloads) {
  std::string s;
  for (const std::string& p : payloads) s += frame_record(p);
  return s;
}

}  // namespace i2m
