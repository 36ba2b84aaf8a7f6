#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format/grid_description.h"
#include "format/layout_error.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

// 4 x 3 points on 1000, 850 and 500 hPa over 10N-12N, 20W-17W, as the writer
// puts it.
const Kgds kKgds = {0, 4, 3, 10000, -20000, 128, 12000, -17000, 1000, 1000, 64, 0, 0, 0, 0, 0, 0, 0, 0, 255};

std::string written(int32_t nz, const std::vector<float>& pr, const Kgds& kgds = kKgds) {
  return grid_description_text(nz, pr, kgds);
}

std::string three_levels() { return written(3, {1000.0f, 850.0f, 500.0f}); }

std::string fault_of(const std::string& text) {
  try {
    parse_gdsinfo(text, "g.gdsinfo");
  } catch (const LayoutError& e) {
    return e.what();
  }
  return "no fault";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

TEST(ParseGdsinfo, ReadsLevelsGridAndLabels) {
  const GridInfo g = parse_gdsinfo(three_levels(), "g.gdsinfo");
  ASSERT_EQ(g.nz(), 3);
  // The file lists the top first; level 1 is the bottom.
  EXPECT_EQ(g.pa[0], 100000.0f);
  EXPECT_EQ(g.pa[1], 85000.0f);
  EXPECT_EQ(g.pa[2], 50000.0f);
  const int32_t want[] = {0, 0, 4, 3, 10000, -20000, 128, 12000, -17000, 1000, 1000, 64};
  for (int e = 1; e <= 11; ++e) EXPECT_EQ(g.kgds[e], want[e]) << e;
  EXPECT_EQ(g.kgds[12], 0);
  EXPECT_EQ(g.kgds[20], 255);
  EXPECT_EQ(g.nx(), 4);
  EXPECT_EQ(g.ny(), 3);
  EXPECT_EQ(g.fields[3].name, "Specific humidity");
  EXPECT_EQ(g.fields[3].unit, "kg/kg");
  EXPECT_EQ(g.slots[0].name, "Land-sea mask");
  EXPECT_EQ(g.slots[0].unit, "");
  EXPECT_EQ(g.slots[4].name, "Soil Temperature  layer 1");
  EXPECT_EQ(g.slots[11].unit, "0-1");
}

TEST(ParseGdsinfo, LayoutOfBlanksAndLineEndsDoesNotMatter) {
  const std::string plain = three_levels();
  std::string crlf;
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string variants[] = {
      crlf,
      plain.substr(0, plain.size() - 1),  // no line feed after the last label
      plain + "\n\n",
      replaced(replaced(plain, "          3 kgds(3)", "3\tkgds(3)"), "Pressure in Pa",
               "  Pressure   in Pa  "),
      replaced(plain, "100000.000", "1.0E+05"),
  };
  for (const std::string& v : variants) {
    const GridInfo g = parse_gdsinfo(v, "g.gdsinfo");
    EXPECT_EQ(g.ny(), 3);
    EXPECT_EQ(g.pa[0], 100000.0f);
    EXPECT_EQ(g.slots[11].name, "Soil Moisture layer 4");
  }
}

TEST(ParseGdsinfo, EachFaultNamesTheLine) {
  const std::string good = three_levels();
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"", "g.gdsinfo: empty file"},
      {replaced(good, "3  => Number", "x  => Number"),
       "g.gdsinfo: line 1: expected the number of levels followed by \"=> Number of Levels\", found \"x  => "
       "Number of "
       "Levels\""},
      {replaced(good, "3  => Number", "-1  => Number"),
       "g.gdsinfo: line 1: expected a number of levels of at least 0, found \"-1  => Number of Levels\""},
      {replaced(good, "3  => Number", "4  => Number"), "g.gdsinfo: 41 lines, but 4 levels need 42"},
      {replaced(good, "3  => Number", "2147483647  => Number"),
       "g.gdsinfo: 41 lines, but 2147483647 levels need 2147483685"},
      {replaced(good, "Pressure in Pa", "Pressure in hPa"),
       "g.gdsinfo: line 2: expected \"Pressure in Pa\", found \"Pressure in hPa\""},
      {replaced(good, "85000.0000", "85000.0000x"),
       "g.gdsinfo: line 4: expected a positive pressure in Pa, found \"85000.0000x\""},
      {replaced(good, "85000.0000", "-85000.0000"),
       "g.gdsinfo: line 4: expected a positive pressure in Pa, found \"-85000.0000\""},
      {replaced(good, "85000.0000", "NaN"),
       "g.gdsinfo: line 4: expected a positive pressure in Pa, found \"NaN\""},
      {replaced(good, "kgds(5)", "kgds(6)"),
       "g.gdsinfo: line 10: expected an integer followed by \"kgds(5)\", found \"-20000 kgds(6)\""},
      {replaced(good, "      -20000 kgds(5)", "2147483648 kgds(5)"),
       "g.gdsinfo: line 10: expected an integer followed by \"kgds(5)\", found \"2147483648 kgds(5)\""},
      {replaced(good, "255 kgds(12)\n\n", "255 kgds(12)\n x\n"),
       "g.gdsinfo: line 18: expected an empty line, found \"x\""},
      {replaced(good, "botton", "bottom"),
       "g.gdsinfo: line 22: expected \"first written record: botton of the atmosphere\", found \"first "
       "written "
       "record: bottom of the atmosphere\""},
      {replaced(good, "(kg/kg)", "(g/kg)"),
       "g.gdsinfo: line 26: expected the label \"Specific humidity (kg/kg)\", found \"Specific humidity      "
       "   "
       "(g/kg)\""},
      {replaced(good, "Land-sea mask             ( )", "Land-sea mask"),
       "g.gdsinfo: line 30: expected the label \"Land-sea mask ( )\", found \"Land-sea mask\""},
      {replaced(good, "          4 kgds(2)", "          0 kgds(2)"),
       "g.gdsinfo: a grid of 0 x 3 points (kgds(2) x kgds(3)) holds no point"},
      {replaced(replaced(good, "          4 kgds(2)", "      65536 kgds(2)"), "          3 kgds(3)",
                "       8192 kgds(3)"),
       "g.gdsinfo: a grid of 65536 x 8192 points makes records longer than 2^31 - 1 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.text), c.fault);
}

// What the writer puts down, the parser gives back: levels bottom first, in Pa,
// every kgds element written, and the labels.
TEST(ParseGdsinfo, ReadsBackWhatTheWriterWrote) {
  const struct {
    int32_t nz;
    std::vector<float> pr;
  } cases[] = {
      {0, {}},
      {1, {1000.0f}},
      {6, {1013.25f, 987.654f, 850.0f, 500.0f, 123.456f, 0.1f}},
  };
  Kgds kgds{};
  for (int n = 0; n < 20; ++n) kgds[n] = n < 11 || n == 19 ? 1000 * n - 7777 : 0;
  kgds[1] = 7;
  kgds[2] = 3;
  for (const auto& c : cases) {
    const GridInfo g = parse_gdsinfo(written(c.nz, c.pr, kgds), "g.gdsinfo");
    ASSERT_EQ(g.nz(), c.nz);
    for (int32_t k = 0; k < c.nz; ++k) EXPECT_EQ(g.pa[k], 100.0f * c.pr[k]) << k;
    for (int e = 1; e <= 11; ++e) EXPECT_EQ(g.kgds[e], kgds[e - 1]) << e;
    EXPECT_EQ(g.kgds[20], kgds[19]);
    for (int f = 0; f < kFields3d; ++f)
      EXPECT_EQ(kFieldLabels[f].substr(0, g.fields[f].name.size()), g.fields[f].name);
    for (int s = 0; s < kSlots; ++s)
      EXPECT_EQ(kSlotLabels[s].substr(0, g.slots[s].name.size()), g.slots[s].name);
  }
}

// The table of hostile lines that the viewer's parser reads too: both must
// give each case the same verdict. See the table's head for its columns.
namespace shared {

const std::string kDir = I2M_FORMAT_TESTS_DIR;

std::string unescaped(const std::string& s) {
  std::string r;
  for (std::size_t n = 0; n < s.size(); ++n) {
    if (s[n] != '\\' || n + 1 == s.size()) {
      r += s[n];
      continue;
    }
    const char c = s[++n];
    if (c == 't') {
      r += '\t';
    } else if (c == 'r') {
      r += '\r';
    } else if (c == 'n') {
      r += '\n';
    } else if (c == 'x' && n + 2 < s.size()) {
      r += static_cast<char>(std::stoi(s.substr(n + 1, 2), nullptr, 16));
      n += 2;
    } else {
      r += c;
    }
  }
  return r;
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> r;
  std::size_t p = 0;
  for (std::size_t e; (e = s.find(by, p)) != std::string::npos; p = e + 1) r.push_back(s.substr(p, e - p));
  r.push_back(s.substr(p));
  return r;
}

TEST(SharedHostileLines, TheBaseFileIsTheWritersText) {
  const std::string path = kDir + "/grid_description_3_levels.gdsinfo";
  if (std::getenv("I2M_UPDATE_GOLDEN")) i2m::testing::write_file(path, three_levels());
  EXPECT_EQ(i2m::testing::read_file(path), three_levels());
}

TEST(SharedHostileLines, EachCaseGetsItsVerdict) {
  std::vector<std::string> base =
      split(i2m::testing::read_file(kDir + "/grid_description_3_levels.gdsinfo"), '\n');
  base.pop_back();  // after the last line feed
  int cases = 0;
  std::vector<std::string> lines = base;
  for (const std::string& row :
       split(i2m::testing::read_file(kDir + "/grid_description_hostile_lines.tsv"), '\n')) {
    if (row.empty() || row[0] == '#') continue;
    const std::vector<std::string> cols = split(row, '\t');
    ASSERT_EQ(cols.size(), 3u) << row;
    SCOPED_TRACE(row);
    const auto at = static_cast<std::size_t>(std::stoul(cols[0].substr(1)) - 1);
    ASSERT_LE(at, lines.size());
    if (cols[0][0] == '=') {
      lines[at] = unescaped(cols[1]);
    } else if (cols[0][0] == '+') {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), unescaped(cols[1]));
    } else {
      ASSERT_EQ(cols[0][0], '-');
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (cols[2] == "&") continue;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const std::string verdict = unescaped(cols[2]);
    EXPECT_EQ(fault_of(text), verdict == "ok" ? "no fault" : "g.gdsinfo: " + verdict);
    lines = base;
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

}  // namespace shared

}  // namespace
}  // namespace i2m
