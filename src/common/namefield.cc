#include "common/namefield.h"

namespace i2m {

std::string fit_field(std::string_view s, std::size_t width) {
  std::string f(s.substr(0, width));
  f.resize(width, ' ');
  return f;
}

std::string_view before_blank(std::string_view s) {
  std::size_t b = s.find(' ');
  return b == std::string_view::npos ? s : s.substr(0, b);
}

std::string_view field_name(std::string_view field) {
  std::size_t b = field.find(' ');
  return b == std::string_view::npos ? std::string_view() : field.substr(0, b);
}

}  // namespace i2m
