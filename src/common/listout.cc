#include "common/listout.h"

#include <cmath>
#include <cstdio>

namespace i2m {

namespace {

std::string right_aligned(const char* s, int width) {
  std::string r(s);
  if (static_cast<int>(r.size()) < width) r.insert(0, width - r.size(), ' ');
  return r;
}

// Digits before the point of a value from 1 up to 1e9.
int integer_digits(double a) {
  int d = 1;
  for (double p = 10.0; a >= p; p *= 10.0) ++d;
  return d;
}

}  // namespace

std::string format_real(float v) {
  char buf[64];
  if (std::isnan(v)) return right_aligned("NaN", 16);
  if (std::isinf(v)) return right_aligned(v < 0 ? "-Infinity" : "Infinity", 16);
  const double a = std::fabs(static_cast<double>(v));
  if (a == 0.0 || (a >= static_cast<double>(0.1f) && a < 1e9)) {
    // Nine significant digits in fixed notation; '#' keeps the point when
    // no decimal is left (values from 1e8 on).
    const int decimals = a < 1.0 ? 9 : 9 - integer_digits(a);
    std::snprintf(buf, sizeof buf, "%#.*f", a == 0.0 ? 8 : decimals, static_cast<double>(v));
    return right_aligned(buf, 12) + "    ";
  }
  std::snprintf(buf, sizeof buf, "%.8E", static_cast<double>(v));
  return right_aligned(buf, 16);
}

ListLine& ListLine::text(std::string_view s) {
  if (last_ != Last::kText) body_ += ' ';
  body_ += s;
  last_ = Last::kText;
  return *this;
}

ListLine& ListLine::integer(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%11d", static_cast<int>(v));
  body_ += ' ';
  body_ += buf;
  last_ = Last::kNumber;
  return *this;
}

ListLine& ListLine::real(float v) {
  body_ += ' ';
  body_ += format_real(v);
  last_ = Last::kNumber;
  return *this;
}

std::string ListLine::str() const { return body_ + '\n'; }

}  // namespace i2m
