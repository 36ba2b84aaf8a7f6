// The mapping table: a small text file that says for every field of the
// input field file which GRIB messages feed it and how their units convert.
//
// One entry per line, six columns separated by blanks; '#' starts a remark:
//   field  param  typeOfLevel  level  conversion  fallback
// field       one of the names of kFieldNames;
// param       a shortName, D.C.N (GRIB 2 discipline, category, number) or
//             T.P (GRIB 1 table version, parameter); alternatives joined by '/';
// typeOfLevel an ecCodes typeOfLevel, or '*' for any;
// level       'pl' (the chosen pressure levels; 3D fields only), a level
//             value, or TOP-BOTTOM in cm (a soil layer; soil fields only),
//             or N:TOP-BOTTOM (soil layer number N, as GRIB 2 soil levels
//             number them, TOP-BOTTOM cm deep);
// conversion  '-', 'percent' (% to fraction), 'geopotential' (m2/s2 to m),
//             'pascal' (Pa to hPa);
// fallback    '-' (the field must be there), 'flag' (the upstream missing
//             flag), a number (that value), 'from-rh' (q only: derived from
//             relative humidity and temperature); used when no message at
//             all feeds the field.
// Every field needs an entry. Several entries of one field (of a soil field,
// of one layer) are alternatives, for products that name it differently:
// the first in table order that has messages feeds it. A soil field's
// distinct layers are averaged weighted by layer thickness.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/constants.h"
#include "grib2input/narrow.h"

namespace i2m::grib {

enum class Field {
  kU,
  kV,
  kZ,
  kT,
  kRh,
  kQ,  // 3D, on the pressure levels
  kTopo,
  kLsm,
  kPsfc,
  kMslp,  // surface
  kSoilt12,
  kSoilt34,
  kSoilm12,
  kSoilm34,  // soil layer pairs
};
inline constexpr std::size_t kFieldCount = 14;
inline constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "u", "v", "z", "t", "rh", "q", "topo", "lsm", "psfc", "mslp", "soilt12", "soilt34", "soilm12", "soilm34"};

inline bool is_3d(Field f) { return f <= Field::kQ; }
inline bool is_soil(Field f) { return f >= Field::kSoilt12; }
inline std::string_view name_of(Field f) { return kFieldNames[static_cast<std::size_t>(f)]; }

// One way to name a parameter.
struct Param {
  std::string short_name;      // empty when given by numbers
  int edition = 0;             // 1 or 2 when given by numbers
  std::array<long, 3> code{};  // T.P (GRIB 1) or D.C.N (GRIB 2)
};

enum class Conversion { kNone, kPercent, kGeopotential, kPascal };

struct Fallback {
  enum Kind { kNone, kFlag, kValue, kFromRh } kind = kNone;
  float value = 0;
};

struct Entry {
  Field field{};
  std::vector<Param> params;
  std::string type_of_level;                   // "*" for any
  bool pressure_levels = false;                // level column 'pl'
  std::optional<long> level;                   // a single level value
  std::optional<std::array<double, 2>> layer;  // top, bottom in cm
  std::optional<long> layer_number;            // N of N:TOP-BOTTOM, compared with the level
  Conversion conversion = Conversion::kNone;
  Fallback fallback;
  int line = 0;      // in the table file
  std::string text;  // the entry's columns, for messages
};

struct Table {
  std::string path;
  std::vector<Entry> entries;
  // Entries of field f, in table order.
  std::vector<const Entry*> of(Field f) const;
};

// Parses table text; `path` names the file in messages. Throws ContentError
// naming the file and line for the first malformed line, and for every field the
// table leaves out, all at once.
Table parse_table(std::string_view text, const std::string& path);

// Reads and parses the table file.
Table read_table(const std::string& path);

inline constexpr double kGravity = 9.80665;  // m/s2, the WMO standard gravity

// Applies a conversion to a decoded value, in double precision before the one
// rounding to float; the flag stays the flag (which rounds to itself). A
// template so that a loop over many values has the conversion inline, and
// written with selects rather than branches so that such a loop is vector code.
template <Conversion C>
float convert_as(double v) {
  constexpr double kFlag = kUpstreamFlag;
  double c = v;
  if constexpr (C == Conversion::kPercent || C == Conversion::kPascal) c = v / 100.0;
  if constexpr (C == Conversion::kGeopotential) c = v / kGravity;
  if constexpr (C != Conversion::kNone) c = v == kFlag ? kFlag : c;
  return to_float(c);
}

// Applies the entry's conversion to a decoded value.
inline float convert(Conversion c, double v) {
  switch (c) {
    case Conversion::kPercent: return convert_as<Conversion::kPercent>(v);
    case Conversion::kPascal: return convert_as<Conversion::kPascal>(v);
    case Conversion::kGeopotential: return convert_as<Conversion::kGeopotential>(v);
    case Conversion::kNone: break;
  }
  return convert_as<Conversion::kNone>(v);
}

}  // namespace i2m::grib
