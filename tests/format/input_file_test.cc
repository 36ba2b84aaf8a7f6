// The input field file's writer and reader agree on the framing, the byte
// order and the row order.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/open_nonblocking.h"
#include "format/input_reader.h"
#include "format/input_writer.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;

TEST(InputFile, FramedRecordBytes) {
  const float values[] = {1.0f, -2.0f};
  std::string framed(framed_bytes(2), '\0');
  frame_values(reinterpret_cast<unsigned char*>(framed.data()), values, 2);
  const std::string payload("\x3f\x80\x00\x00\xc0\x00\x00\x00", 8);
  const std::string length("\x00\x00\x00\x08", 4);
  EXPECT_EQ(framed, length + payload + length);
  EXPECT_EQ(frame_record(payload), framed);
  EXPECT_EQ(frame_records({payload, ""}), framed + std::string(8, '\0'));
}

TEST(InputFile, LongestRecordKeepsItsLengthInOneWord) {
  EXPECT_TRUE(fits_record(536870911));  // 2^31 - 4 bytes
  EXPECT_FALSE(fits_record(536870912));
}

// Records of a 3 x 2 grid written as the file holds them, northern row first,
// come back in work-array layout, southern row first.
TEST(InputFile, WrittenRecordsReadBack) {
  ScopedTempDir dir;
  const std::vector<std::vector<float>> rows_north_first = {{1, 2, 3, 4, 5, 6},
                                                            {-0.0f, 1e-30f, 7e30f, 8, 9, 10}};
  std::string file;
  for (const auto& r : rows_north_first) {
    std::string framed(framed_bytes(r.size()), '\0');
    frame_values(reinterpret_cast<unsigned char*>(framed.data()), r.data(), r.size());
    file += framed;
  }
  write_file("in.bin", file);
  UniqueFd fd = open_regular_for_reading("in.bin");
  RecordReader reader(fd.get(), "in.bin", 3, 2, 2);
  for (const auto& r : rows_north_first) {
    float field[6];
    reader.read(field);
    EXPECT_EQ(reader.payload_length(), 24);
    const std::vector<float> want = {r[3], r[4], r[5], r[0], r[1], r[2]};
    for (int n = 0; n < 6; ++n)
      EXPECT_EQ(std::bit_cast<uint32_t>(field[n]), std::bit_cast<uint32_t>(want[n])) << n;
  }
}

}  // namespace
}  // namespace i2m
