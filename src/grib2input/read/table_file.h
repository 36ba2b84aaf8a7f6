// Where a --table argument points: a shipped table by name, or a path.
#pragma once

#include <string>

namespace i2m::grib {

// A name (letters, digits, '-' and '_' only, such as "gfs") is a shipped
// table: NAME.table in the installed tables directory beside the program, or
// in the source tree's share/tables when the program runs from a build tree.
// Anything else is a path and is returned as given. Throws UsageError for an
// unknown name, listing the names there are.
std::string table_file(const std::string& arg);

}  // namespace i2m::grib
