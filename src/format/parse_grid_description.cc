#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "format/constants.h"
#include "format/grid_description.h"
#include "format/layout_error.h"

namespace i2m {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Runs of blanks become one blank, so that padding never decides a match.
std::string collapse(std::string_view s) {
  std::string r;
  for (char c : trim(s)) {
    if (is_blank(c)) {
      if (r.back() != ' ') r += ' ';
    } else {
      r += c;
    }
  }
  return r;
}

std::string quoted(std::string_view s) {
  std::string r = "\"";
  r += s;
  r += '"';
  return r;
}

class Lines {
 public:
  Lines(std::string_view text, const std::string& path) : path_(path) {
    while (!text.empty()) {
      std::size_t end = text.find('\n');
      lines_.push_back(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // Blank lines after the last field label change nothing for a reader.
    while (!lines_.empty() && trim(lines_.back()).empty()) lines_.pop_back();
  }

  std::size_t count() const { return lines_.size(); }

  // Line n (from 1), trimmed.
  std::string_view at(std::size_t n) const { return trim(lines_[n - 1]); }

  [[noreturn]] void fail(std::size_t n, std::string_view expected) const {
    std::string fault =
        "line " + std::to_string(n) + ": expected " + std::string(expected) + ", found " + quoted(at(n));
    throw LayoutError(path_, fault);
  }

  void expect_text(std::size_t n, std::string_view text) const {
    if (collapse(at(n)) != text) fail(n, quoted(text));
  }

  void expect_empty(std::size_t n) const {
    if (!at(n).empty()) fail(n, "an empty line");
  }

  // An integer and then the text `label`.
  int32_t integer_with(std::size_t n, std::string_view label, std::string_view what) const {
    std::string_view s = at(n);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    std::string_view rest(p, static_cast<std::size_t>(s.data() + s.size() - p));
    if (ec != std::errc() || p == s.data() || rest.empty() || !is_blank(rest.front()) ||
        collapse(rest) != label)
      fail(n, std::string(what) + " followed by " + quoted(label));
    return v;
  }

  float pressure(std::size_t n) const {
    std::string_view s = at(n);
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A normal float only: a subnormal pressure has lost its digits.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isnormal(v) || !(v > 0.0f))
      fail(n, "a positive pressure in Pa");
    return v;
  }

  // The label as written, if line n holds one: name and unit trimmed.
  static bool split_label(std::string_view s, FieldLabel& l) {
    std::size_t open = s.rfind('(');
    if (open == std::string_view::npos || s.empty() || s.back() != ')') return false;
    l = {std::string(trim(s.substr(0, open))), std::string(trim(s.substr(open + 1, s.size() - open - 2)))};
    return true;
  }

  // Line n holds the label `want` (as the converter writes it), with any
  // padding.
  FieldLabel label(std::size_t n, std::string_view want) const {
    FieldLabel e;
    split_label(want, e);
    const std::string name = collapse(e.name);
    std::string expected = quoted(name + " (" + (e.unit.empty() ? " " : e.unit) + ")");
    FieldLabel l;
    if (!split_label(at(n), l) || collapse(l.name) != name || l.unit != e.unit)
      fail(n, "the label " + expected);
    return l;
  }

 private:
  const std::string& path_;
  std::vector<std::string_view> lines_;
};

}  // namespace

GridInfo parse_gdsinfo(std::string_view text, const std::string& path) {
  Lines lines(text, path);
  if (lines.count() == 0) throw LayoutError(path, "empty file");
  const int32_t nz = lines.integer_with(1, "=> Number of Levels", "the number of levels");
  if (nz < 0) lines.fail(1, "a number of levels of at least 0");
  const int64_t want = int64_t{nz} + kGridDescriptionFixedLines;
  if (static_cast<int64_t>(lines.count()) != want) {
    throw LayoutError(path, std::to_string(lines.count()) + " lines, but " + std::to_string(nz) +
                                " levels need " + std::to_string(want));
  }

  GridInfo g;
  lines.expect_text(2, "Pressure in Pa");
  // The file lists the top level first.
  g.pa.resize(static_cast<std::size_t>(nz));
  for (int32_t k = nz; k >= 1; --k) g.pa[static_cast<std::size_t>(k - 1)] = lines.pressure(2 + nz - k + 1);

  std::size_t n = static_cast<std::size_t>(nz) + 3;
  for (int e = 1; e <= 12; ++e, ++n) {
    const std::string label = "kgds(" + std::to_string(e) + ")";
    // The twelfth line carries element 20 under the label of element 12.
    g.kgds[e == 12 ? 20 : e] = lines.integer_with(n, label, "an integer");
  }
  lines.expect_empty(n++);
  lines.expect_text(n++, "Fields names and writing order");
  lines.expect_empty(n++);
  lines.expect_text(n++, "3D");
  lines.expect_text(n++, "first written record: botton of the atmosphere");
  for (int f = 0; f < kFields3d; ++f) g.fields[f] = lines.label(n++, kFieldLabels[f]);
  lines.expect_empty(n++);
  lines.expect_text(n++, "2D");
  for (int s = 0; s < kSlots; ++s) g.slots[s] = lines.label(n++, kSlotLabels[s]);

  if (g.nx() < 1 || g.ny() < 1) {
    throw LayoutError(path, "a grid of " + std::to_string(g.nx()) + " x " + std::to_string(g.ny()) +
                                " points (kgds(2) x kgds(3)) holds no point");
  }
  // Both at least 1 and below 2^31: the product of the two fits in 64 bits.
  if (int64_t{g.nx()} * g.ny() > kMaxRecordBytes / 4) {
    throw LayoutError(path, "a grid of " + std::to_string(g.nx()) + " x " + std::to_string(g.ny()) +
                                " points makes records longer than 2^31 - 1 bytes");
  }
  return g;
}

}  // namespace i2m
