// The work file's values: little-endian words whatever the host, read back
// by position.
#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/open_nonblocking.h"
#include "format/work_records.h"
#include "support/temp_dir.h"
#include "support/throw_message.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;

TEST(WorkRecords, ValuesAreLittleEndianAndReadBackByPosition) {
  ScopedTempDir dir;
  const std::vector<float> values = {1.0f, -99999.0f, -0.0f, 3e-40f};
  {
    UniqueFd fd = open_for_writing("w.MULwrk");
    write_work_values_at(fd.get(), 0, values.data(), 2, "w.MULwrk");
    write_work_values_at(fd.get(), 8, values.data() + 2, 2, "w.MULwrk");
    close_checked(fd, "w.MULwrk");
  }
  EXPECT_EQ(read_file("w.MULwrk").substr(0, 8), std::string("\x00\x00\x80\x3f\x80\x4f\xc3\xc7", 8));
  UniqueFd fd = open_regular_for_reading("w.MULwrk");
  std::vector<float> back(3);
  read_work_values(fd.get(), 4, back.data(), 3, "w.MULwrk");
  for (std::size_t n = 0; n < 3; ++n)
    EXPECT_EQ(std::bit_cast<uint32_t>(back[n]), std::bit_cast<uint32_t>(values[n + 1])) << n;
  float v = 0;
  EXPECT_THROW_MSG(read_work_values(fd.get(), 12, &v, 2, "w.MULwrk"), IoError,
                   "w.MULwrk: ends early: the file shrank while it was read");
}

}  // namespace
}  // namespace i2m
