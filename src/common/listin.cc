#include "common/listin.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "common/failure.h"

namespace i2m {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A control file has short lines; this bounds memory on a file that is not one.
constexpr std::size_t kMaxLine = 1024 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_value(char c) { return is_blank(c) || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view s) {
  std::string r = "\"";
  r += s;
  r += '"';
  return r;
}

// Digits, with at least one.
std::size_t digits(std::string_view s, std::size_t p) {
  std::size_t q = p;
  while (q < s.size() && is_digit(s[q])) ++q;
  return q - p;
}

// Integer, decimal or E/D-exponent notation, nothing else.
bool is_real_syntax(std::string_view s) {
  std::size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  std::size_t whole = digits(s, p);
  p += whole;
  std::size_t frac = 0;
  if (p < s.size() && s[p] == '.') {
    ++p;
    frac = digits(s, p);
    p += frac;
  }
  if (whole + frac == 0) return false;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
    ++p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    std::size_t ex = digits(s, p);
    if (ex == 0) return false;
    p += ex;
  }
  return p == s.size();
}

}  // namespace

ListReader::ListReader(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

void ListReader::fail(std::string_view fault) const {
  std::string where = "line " + std::to_string(line_no_) + ": ";
  throw ContentError(name_, where + std::string(fault));
}

void ListReader::fail_at_end(std::string_view what) const {
  std::string fault =
      line_no_ == 0 ? std::string("file is empty") : "file ends after line " + std::to_string(line_no_);
  throw ContentError(name_, fault + ", before " + std::string(what));
}

bool ListReader::next_line() {
  for (;;) {
    std::size_t nl = buf_.find('\n', pos_);
    if (nl != std::string::npos || eof_) {
      if (nl == std::string::npos) {
        if (pos_ == buf_.size()) return false;  // no further line
        nl = buf_.size();                       // last line without a line feed
      }
      line_.assign(buf_, pos_, nl - pos_);
      // A file written with CR LF line ends reads as one with LF alone.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      pos_ = nl < buf_.size() ? nl + 1 : nl;
      col_ = 0;
      ++line_no_;
      return true;
    }
    if (buf_.size() - pos_ > kMaxLine) {
      ++line_no_;
      fail("line longer than " + std::to_string(kMaxLine) + " characters");
    }
    buf_.erase(0, pos_);
    pos_ = 0;
    std::size_t old = buf_.size();
    buf_.resize(old + kChunk);
    std::size_t got = read_up_to(fd_, buf_.data() + old, kChunk, name_);
    buf_.resize(old + got);
    if (got < kChunk) eof_ = true;
  }
}

std::string_view ListReader::next_value(std::string_view what, bool first) {
  // A comma now would stand for an empty value: at the start of a read, or
  // right after another comma.
  bool comma_open = first;
  if (first && !next_line()) fail_at_end(what);
  for (;;) {
    while (col_ < line_.size() && is_blank(line_[col_])) ++col_;
    if (col_ == line_.size()) {
      if (!next_line()) fail_at_end(what);
      continue;
    }
    if (line_[col_] == ',') {
      if (comma_open) fail(std::string("empty value where ") + std::string(what) + " should be");
      comma_open = true;
      ++col_;
      continue;
    }
    std::size_t start = col_;
    if (line_[col_] == '\'' || line_[col_] == '"') {
      // A quoted string runs to its closing quote; a doubled quote stands for one.
      const char quote = line_[col_++];
      for (;;) {
        if (col_ >= line_.size()) fail("unterminated string " + line_.substr(start));
        if (line_[col_] == quote) {
          if (col_ + 1 < line_.size() && line_[col_ + 1] == quote) {
            col_ += 2;
            continue;
          }
          ++col_;
          break;
        }
        ++col_;
      }
    } else {
      while (col_ < line_.size() && !ends_value(line_[col_])) ++col_;
    }
    return std::string_view(line_).substr(start, col_ - start);
  }
}

std::string ListReader::read_record(std::size_t width, std::string_view what) {
  if (!next_line()) fail_at_end(what);
  std::string s = line_.substr(0, width);
  s.resize(width, ' ');
  return s;
}

std::vector<int32_t> ListReader::read_integers(std::initializer_list<std::string_view> names) {
  std::vector<int32_t> v;
  for (std::string_view what : names) {
    std::string_view t = next_value(what, v.empty());
    std::string_view d = t;
    if (!d.empty() && d[0] == '+') d.remove_prefix(1);
    int32_t x = 0;
    auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), x);
    if (d.empty() || end != d.data() + d.size() || (d[0] == '-' && d.size() == 1))
      fail(quoted(t) + " is not an integer (" + std::string(what) + ")");
    if (ec == std::errc::result_out_of_range)
      fail(quoted(t) + " does not fit in a 32-bit integer (" + std::string(what) + ")");
    if (ec != std::errc()) fail(quoted(t) + " is not an integer (" + std::string(what) + ")");
    v.push_back(x);
  }
  return v;
}

float ListReader::read_real(std::string_view what) {
  std::string_view t = next_value(what, true);
  if (!is_real_syntax(t)) fail(quoted(t) + " is not a number (" + std::string(what) + ")");
  std::string s(t[0] == '+' ? t.substr(1) : t);
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'e';
  float x = 0.0f;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec == std::errc::result_out_of_range)
    fail(quoted(t) + " is out of range for a 4-byte real (" + std::string(what) + ")");
  if (ec != std::errc() || end != s.data() + s.size())
    fail(quoted(t) + " is not a number (" + std::string(what) + ")");
  return x;
}

std::string ListReader::read_text(std::size_t width, std::string_view what) {
  std::string_view t = next_value(what, true);
  std::string s;
  if (t[0] == '\'' || t[0] == '"') {
    for (std::size_t p = 1; p + 1 < t.size(); ++p) {
      s += t[p];
      if (t[p] == t[0]) ++p;  // doubled quote
    }
  } else {
    s = t;
  }
  s.resize(width, ' ');
  return s;
}

}  // namespace i2m
