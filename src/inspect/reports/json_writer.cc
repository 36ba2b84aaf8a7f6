#include "inspect/reports/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace i2m::inspect {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when
// there is none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8_length(std::string_view s) {
  const auto b = [&](std::size_t n) { return static_cast<unsigned char>(s[n]); };
  const unsigned char c = b(0);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t n = 2; n < len; ++n)
    if (b(n) < 0x80 || b(n) > 0xBF) return 0;
  return len;
}

template <typename T>
std::string shortest(T v) {
  char buf[64];
  [[maybe_unused]] auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  assert(ec == std::errc());
  return std::string(buf, end);
}

}  // namespace

std::string json_quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r = "\"";
  for (std::size_t n = 0; n < s.size();) {
    const auto c = static_cast<unsigned char>(s[n]);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\t') {
      r += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      r += "\\u00";
      r += kHex[c >> 4];
      r += kHex[c & 15];
    } else if (c >= 0x80) {
      const std::size_t len = utf8_length(s.substr(n));
      if (len == 0) {
        r += "\\ufffd";
        ++n;
        continue;
      }
      r += s.substr(n, len);
      n += len;
      continue;
    } else {
      r += static_cast<char>(c);
    }
    ++n;
  }
  return r + '"';
}

void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!empty_.empty()) {
    if (!empty_.back()) out_ << ',';
    empty_.back() = false;
  }
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  out_ << bracket;
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  assert(!empty_.empty() && !after_key_);
  empty_.pop_back();
  out_ << bracket;
  return *this;
}

JsonWriter& JsonWriter::begin_object() { return open('{'); }
JsonWriter& JsonWriter::end_object() { return close('}'); }
JsonWriter& JsonWriter::begin_array() { return open('['); }
JsonWriter& JsonWriter::end_array() { return close(']'); }

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  out_ << json_quoted(name) << ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  separate();
  out_ << json_quoted(s);
  return *this;
}

JsonWriter& JsonWriter::integer(int64_t v) {
  separate();
  out_ << v;
  return *this;
}

JsonWriter& JsonWriter::real(float v) {
  if (!std::isfinite(v)) return null();
  separate();
  out_ << shortest(v);
  return *this;
}

JsonWriter& JsonWriter::number(double v) {
  if (!std::isfinite(v)) return null();
  separate();
  out_ << shortest(v);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool v) {
  separate();
  out_ << (v ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ << "null";
  return *this;
}

}  // namespace i2m::inspect
