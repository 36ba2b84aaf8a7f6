#include "common/listin.h"

#include <gtest/gtest.h>
#include <string>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/open_nonblocking.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

// Runs `body` on a reader over `content`, held in a file named "f".
template <typename Body>
void with_reader(const std::string& content, Body body) {
  ScopedTempDir dir;
  write_file("f", content);
  UniqueFd fd = open_regular_for_reading("f");
  ListReader r(fd.get(), "f");
  body(r);
}

std::string error_of(const std::string& content, void (*read)(ListReader&)) {
  try {
    with_reader(content, read);
  } catch (const ContentError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ListReader, SeparatorsAndContinuation) {
  const char* files[] = {
      "12 24 5\n",          "12,24,5\n",  "12 , 24 ,5\n",
      "\t12\t24\t5\n",      "12 24\n5\n", "12\n\n  \n24, 5 remark\n",
      "12 24 5 nx ny nz\n", "+12 24 5",   "12, 24,\n5\n",
  };
  for (const char* f : files) {
    with_reader(f, [&](ListReader& r) {
      auto v = r.read_integers({"nx", "ny", "nz"});
      EXPECT_EQ(v, (std::vector<int32_t>{12, 24, 5})) << f;
    });
  }
}

TEST(ListReader, EachReadStartsOnANewLine) {
  with_reader("1 2 3 4\n5\n6 7\n", [](ListReader& r) {
    EXPECT_EQ(r.read_integer("a"), 1);
    EXPECT_EQ(r.read_integer("b"), 5);
    EXPECT_EQ(r.read_integers({"c", "d"}), (std::vector<int32_t>{6, 7}));
  });
}

TEST(ListReader, RealsRoundStraightToFloat) {
  const std::pair<const char*, float> cases[] = {
      {"1000", 1000.0f},
      {"1000.0", 1000.0f},
      {"1.0E3", 1000.0f},
      {"1.0e+3", 1000.0f},
      {"1.0D3", 1000.0f},
      {"1d3", 1000.0f},
      {"-.5", -0.5f},
      {"7.", 7.0f},
      {"+912.5", 912.5f},
      {"0.1", 0.1f},
      // Nearest float to the decimal; going through a double would round twice.
      {"1.00000017881393432617187499", 1.0000001f},
  };
  for (const auto& c : cases) {
    with_reader(std::string(c.first) + " hPa\n",
                [&](ListReader& r) { EXPECT_EQ(r.read_real("level"), c.second) << c.first; });
  }
}

TEST(ListReader, TextValues) {
  with_reader("2024010112 rest\n'a b' x\n\"it''s\"\n'ab''c'\nword,next\n", [](ListReader& r) {
    EXPECT_EQ(r.read_text(8, "date"), "20240101");
    EXPECT_EQ(r.read_text(8, "date"), "a b     ");
    EXPECT_EQ(r.read_text(8, "date"), "it''s   ");
    EXPECT_EQ(r.read_text(8, "date"), "ab'c    ");
    EXPECT_EQ(r.read_text(8, "date"), "word    ");
  });
}

TEST(ListReader, RecordIsFirstCharactersBlankFilled) {
  with_reader("short\n123456789012345678901234\n\n", [](ListReader& r) {
    EXPECT_EQ(r.read_record(20, "label"), "short               ");
    EXPECT_EQ(r.read_record(20, "label"), "12345678901234567890");
    EXPECT_EQ(r.read_record(20, "label"), std::string(20, ' '));
  });
}

TEST(ListReader, CarriageReturnBeforeALineFeedEndsTheLine) {
  with_reader("Tiny\r\nin\rside\r\n1\r2\r\n", [](ListReader& r) {
    EXPECT_EQ(r.read_record(20, "label"), "Tiny                ");
    EXPECT_EQ(r.read_record(8, "label"), "in\rside ");
    EXPECT_EQ(r.read_integers({"a", "b"}), (std::vector<int32_t>{1, 2}));
  });
}

TEST(ListReader, FaultsNameFileLineAndText) {
  auto ints = [](ListReader& r) { r.read_integers({"nx", "ny", "nz"}); };
  auto real = [](ListReader& r) { r.read_real("level 1 of 3"); };
  auto text = [](ListReader& r) { r.read_text(8, "the date"); };
  EXPECT_EQ(error_of("12.5 3 4\n", ints), "f: line 1: \"12.5\" is not an integer (nx)");
  EXPECT_EQ(error_of("1\nabc\n", ints), "f: line 2: \"abc\" is not an integer (ny)");
  EXPECT_EQ(error_of("1 2 99999999999\n", ints),
            "f: line 1: \"99999999999\" does not fit in a 32-bit integer (nz)");
  EXPECT_EQ(error_of("1 2 -2147483649\n", ints),
            "f: line 1: \"-2147483649\" does not fit in a 32-bit integer (nz)");
  EXPECT_EQ(error_of("1 - 3\n", ints), "f: line 1: \"-\" is not an integer (ny)");
  EXPECT_EQ(error_of("3*5 1 2\n", ints), "f: line 1: \"3*5\" is not an integer (nx)");
  EXPECT_EQ(error_of("1,,3\n", ints), "f: line 1: empty value where ny should be");
  EXPECT_EQ(error_of(",1,2,3\n", ints), "f: line 1: empty value where nx should be");
  EXPECT_EQ(error_of("1 2\n", ints), "f: file ends after line 1, before nz");
  EXPECT_EQ(error_of("", ints), "f: file is empty, before nx");
  EXPECT_EQ(error_of("1e\n", real), "f: line 1: \"1e\" is not a number (level 1 of 3)");
  EXPECT_EQ(error_of(".\n", real), "f: line 1: \".\" is not a number (level 1 of 3)");
  EXPECT_EQ(error_of("nan\n", real), "f: line 1: \"nan\" is not a number (level 1 of 3)");
  EXPECT_EQ(error_of("1e39\n", real), "f: line 1: \"1e39\" is out of range for a 4-byte real (level 1 of 3)");
  EXPECT_EQ(error_of("\n\n", text), "f: file ends after line 2, before the date");
  EXPECT_EQ(error_of("'2024\n", text), "f: line 1: unterminated string '2024");
}

}  // namespace
}  // namespace i2m
