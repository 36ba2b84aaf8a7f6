#include "grib2input/read/message_spans.h"

#include <cstdio>
#include <eccodes.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/fdio.h"
#include "support/temp_dir.h"

namespace i2m::grib {
namespace {

using i2m::testing::read_file;
using i2m::testing::ScopedTempDir;
using i2m::testing::write_file;

std::optional<std::string> sample(const std::string& name) {
  std::string p = std::string(I2M_GRIB_SAMPLES) + "/" + name;
  if (!std::filesystem::exists(p)) return std::nullopt;
  return p;
}

std::optional<std::vector<MessageSpan>> spans_of(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd.is_open()) << path;
  return message_spans(fd.get());
}

// The messages as ecCodes' own reader finds them: each field's offset, a
// field of a message that repeats its sections counted in that message.
std::map<int64_t, uint64_t> fields_by_offset(const std::string& path) {
  std::map<int64_t, uint64_t> fields;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  codes_grib_multi_support_on(nullptr);
  int err = 0;
  while (codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err)) {
    long offset = 0;
    codes_get_long(h, "offset", &offset);
    ++fields[offset];
    codes_handle_delete(h);
  }
  codes_grib_multi_support_reset_file(nullptr, f);
  std::fclose(f);
  return fields;
}

uint64_t big_endian(const std::string& bytes, std::size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// The length of the first message of GRIB 2 bytes, from its indicator.
std::size_t first_length(const std::string& bytes) { return big_endian(bytes, 8, 8); }

// The single-field GRIB 2 message `m` with `extra` inserted before its
// 7777 and its length made to cover them.
std::string with_before_end(std::string m, const std::string& extra) {
  m.insert(m.size() - 4, extra);
  uint64_t n = m.size();
  for (int i = 15; i >= 8; --i, n >>= 8) m[i] = static_cast<char>(n & 0xff);
  return m;
}

// Section `number` of the GRIB 2 message `m`, its first one of that number.
std::string section(const std::string& m, int number) {
  for (std::size_t at = 16; at + 5 <= m.size();) {
    std::size_t size = big_endian(m, at, 4);
    if (static_cast<unsigned char>(m[at + 4]) == number) return m.substr(at, size);
    at += size;
  }
  return {};
}

// The real GFS samples, u and v in one message each, lie where ecCodes
// finds them; so do their messages each padded with zeros.
TEST(MessageSpans, AreWhereEcCodesFindsTheMessagesAndTheirFields) {
  auto gfs = sample("gfs.grb");
  if (!gfs) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  std::string padded;
  {
    std::string bytes = read_file(*gfs);
    for (std::size_t at = 0; at < bytes.size();) {
      std::string one = bytes.substr(at, first_length(bytes.substr(at)));
      padded += one + std::string(7, '\0');
      at += one.size();
    }
    write_file("padded.grb", padded);
  }
  for (const std::string& path : {*gfs, std::string("padded.grb")}) {
    SCOPED_TRACE(path);
    auto spans = spans_of(path);
    ASSERT_TRUE(spans);
    std::map<int64_t, uint64_t> expected = fields_by_offset(path), found;
    for (const MessageSpan& s : *spans) found[s.offset] = s.fields;
    EXPECT_EQ(found, expected);
    EXPECT_EQ(spans->size(), 308u);
    for (std::size_t i = 0; i + 1 < spans->size(); ++i)
      EXPECT_LE((*spans)[i].offset + (*spans)[i].length, (*spans)[i + 1].offset);
  }
}

// Whatever is not simply whole messages is left to ecCodes' reader.
TEST(MessageSpans, AreNothingWhereTheFileIsNotJustWholeMessages) {
  auto gfs = sample("gfs.t12z.pgrbf120.2p5deg.grib2");
  auto grib1 = sample("regular_latlon_surface.grib1");
  if (!gfs || !grib1) GTEST_SKIP() << "python-grib-doc sample files not installed";
  ScopedTempDir tmp;
  const std::string bytes = read_file(*gfs);
  const std::size_t first = first_length(bytes);
  const std::string head = bytes.substr(0, first + first_length(bytes.substr(first)));
  std::string grib1_bytes = read_file(*grib1);
  ASSERT_TRUE(spans_of(*grib1));
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string bad_end = head, bad_section = head, large = grib1_bytes, section_order = head;
  bad_end[first - 1] = '8';
  bad_section[16 + 3] = static_cast<char>(bad_section[16 + 3] + 1);  // section 1 a byte longer
  large[4] = static_cast<char>(large[4] | 0x80);                     // GRIB 1's flag for a longer message
  section_order[16 + 4] = 2;                                         // section 1 numbered as 2
  // The second message holds one field; a second one begun and not ended,
  // and one without its section 5.
  const std::string one = head.substr(first);
  const std::string unended = with_before_end(one, section(one, 4) + section(one, 5));
  const std::string skipped = with_before_end(one, section(one, 4) + section(one, 6) + section(one, 7));
  for (const Case& c : std::vector<Case>{
           {"empty", ""},
           {"only zeros", std::string(64, '\0')},
           {"a byte before", "x" + head},
           {"a byte between", head.substr(0, first) + "x" + head.substr(first)},
           {"a byte after", head + "x"},
           {"cut short", head.substr(0, head.size() - 1)},
           {"no 7777 at the end", bad_end},
           {"a section overruns the message", bad_section},
           {"sections out of order", section_order},
           {"a field without its data", unended},
           {"a field without its section 5", skipped},
           {"GRIB 1 longer than its length field", large},
       }) {
    SCOPED_TRACE(c.name);
    write_file("t.grb", c.bytes);
    EXPECT_FALSE(spans_of("t.grb"));
  }
  write_file("t.grb", head);
  auto spans = spans_of("t.grb");
  ASSERT_TRUE(spans);
  EXPECT_EQ(spans->size(), 2u);
}

}  // namespace
}  // namespace i2m::grib
