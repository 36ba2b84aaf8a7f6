// Fixed-width name fields: a text held as 255 characters, blank-filled, of
// which only the part before the first blank is a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace i2m {

inline constexpr std::size_t kNameFieldWidth = 255;

// `s` cut to its first `width` characters or blank-filled up to them.
std::string fit_field(std::string_view s, std::size_t width = kNameFieldWidth);

// The text before the first blank; all of `s` if it holds none.
std::string_view before_blank(std::string_view s);

// The name held in a field: the text before its first blank. A field without
// any blank holds no name at all (it was cut), so the result is empty.
std::string_view field_name(std::string_view field);

}  // namespace i2m
