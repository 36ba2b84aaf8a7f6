// The byte order helpers give the same bytes on any host, and each store is
// undone by its load.
#include <bit>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "common/byteorder.h"

namespace i2m {
namespace {

std::string bytes(const unsigned char* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

TEST(ByteOrder, WordsAndFloatsInBothOrders) {
  unsigned char w[4];
  store_be32(w, 0x01020304u);
  EXPECT_EQ(bytes(w, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(load_be32(w), 0x01020304u);

  const float values[] = {1.0f, -99999.0f, 9.999e20f};
  alignas(float) unsigned char be[12], le[12];
  store_be_floats(be, values, 3);
  store_le_floats(le, values, 3);
  EXPECT_EQ(bytes(be, 12), std::string("\x3f\x80\x00\x00\xc7\xc3\x4f\x80\x62\x58\xd1\x9a", 12));
  EXPECT_EQ(bytes(le, 12), std::string("\x00\x00\x80\x3f\x80\x4f\xc3\xc7\x9a\xd1\x58\x62", 12));

  float back[3];
  std::memcpy(back, be, 12);
  load_be_floats_in_place(back, 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(std::bit_cast<uint32_t>(back[n]), std::bit_cast<uint32_t>(values[n]));
  EXPECT_EQ(std::bit_cast<uint32_t>(be_float_at(reinterpret_cast<const float*>(be + 4))),
            std::bit_cast<uint32_t>(values[1]));
  load_le_floats(back, le, 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(std::bit_cast<uint32_t>(back[n]), std::bit_cast<uint32_t>(values[n]));
  // In place, as a reader turns a buffer it has just filled.
  float* in_place = reinterpret_cast<float*>(le);
  load_le_floats(in_place, le, 3);
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(std::bit_cast<uint32_t>(in_place[n]), std::bit_cast<uint32_t>(values[n]));
}

}  // namespace
}  // namespace i2m
