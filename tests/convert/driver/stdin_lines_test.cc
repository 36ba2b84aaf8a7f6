#include "convert/driver/stdin_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/failure.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

std::string field(const std::string& s) { return s + std::string(255 - s.size(), ' '); }

// Feeds `input` through a pipe (read byte by byte) and a regular file (read in
// blocks); both must give the same lines and leave the rest unread.
void expect_lines(const std::string& input, const std::string& first, const std::string& second,
                  const std::string& rest) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(p[1]);
  InputLines a = read_input_lines(p[0]);
  EXPECT_EQ(a.inpath, first);
  EXPECT_EQ(a.secondline, second);
  char buf[64];
  ssize_t n = read(p[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), rest);
  close(p[0]);

  ScopedTempDir dir;
  write_file("in", input);
  int fd = open("in", O_RDONLY);
  InputLines b = read_input_lines(fd);
  EXPECT_EQ(b.inpath, first);
  EXPECT_EQ(b.secondline, second);
  n = read(fd, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), rest);
  close(fd);
}

TEST(InputLines, TwoLinesAndNothingMore) {
  expect_lines("/data/anl.bin words\nx\nthird\n", field("/data/anl.bin words"), field("x"), "third\n");
  expect_lines("a\n\n", field("a"), field(""), "");
  expect_lines("a\nlast without line feed", field("a"), field("last without line feed"), "");
  expect_lines("a\r\nb\r\nc\r\n", field("a"), field("b"), "c\r\n");
  const std::string longer(300, 'p');
  expect_lines(longer + "\nb\n", longer.substr(0, 255), field("b"), "");
  expect_lines(std::string(255, 'p') + "\r\nb\n", std::string(255, 'p'), field("b"), "");
}

TEST(InputLines, FewerThanTwoLinesIsAnError) {
  for (const char* input : {"", "one line\n", "one line without line feed"}) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string s(input);
    ASSERT_EQ(write(p[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    close(p[1]);
    EXPECT_THROW(read_input_lines(p[0]), ContentError) << input;
    close(p[0]);
  }
}

}  // namespace
}  // namespace i2m
