// Text forms shared by the tool's tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "format/grid_description.h"

namespace i2m::inspect {

// Six significant digits; "missing" for -99999.0 and "NaN" for a NaN.
std::string format_value(float v);

// Six significant digits; "NaN" for a NaN.
std::string format_number(double v);

// A pressure given in Pa, in hPa.
std::string format_hpa(float pa);

// Degrees with three decimals: millidegrees exactly.
std::string format_degrees(double v);

// "850 hPa" for a level pressure in Pa.
std::string level_text(float pa);

// The unit of a label, "-" for none.
std::string unit_text(const FieldLabel& l);

// The unit to put beside a value of a field labelled `l`: "0-1" is the range
// of a fraction, not a unit.
std::string unit_of(const FieldLabel& l);

// `s` padded with blanks to `width` columns, on the right or on the left.
std::string left(std::string_view s, std::size_t width);
std::string right(std::string_view s, std::size_t width);

}  // namespace i2m::inspect
