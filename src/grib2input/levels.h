// Which pressure levels a case gets, and the filling of a level that a field
// lacks by interpolation in the logarithm of pressure.
#pragma once

#include <map>
#include <vector>

namespace i2m::grib {

enum class LevelChoice {
  kCommon,  // the levels every 3D field has
  kAll,     // the levels any 3D field has
  kList,    // the levels the user lists
};

// A field's levels: pressure in hPa to its horizontal field. std::greater puts
// the bottom of the atmosphere (highest pressure) first.
using Levels = std::map<float, std::vector<float>, std::greater<float>>;

// The chosen levels, bottom up (highest pressure first), without repeats.
// `present` holds the pressures of each 3D field that has any; `list` is used
// by kList only. Throws InputError when the choice leaves no level.
std::vector<float> choose_levels(LevelChoice choice, const std::vector<float>& list,
                                 const std::vector<std::vector<float>>& present);

// The field at pressure p, linear in ln p between the nearest level of `have`
// below p (higher pressure) and the nearest above it; a point where either
// holds the upstream flag gets the flag. False, and `out` untouched, when p
// is not enclosed by two levels of `have`.
bool interpolate_logp(const Levels& have, float p, std::vector<float>& out);

}  // namespace i2m::grib
