// Which pressure levels a case gets, and the filling of a level that a field
// lacks by interpolation in the logarithm of pressure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace i2m::grib {

enum class LevelChoice {
  kCommon,  // the levels every 3D field has
  kAll,     // the levels any 3D field has
  kList,    // the levels the user lists
};

// Where a field's values are: the GRIB file (its place among the run's
// files), the message in it (from 1, each field of a multi-field message
// counted), and where that message lies: the offset of the GRIB message that
// holds it and its place among that message's fields (from 0).
struct MessageRef {
  std::size_t file = 0;
  uint64_t number = 0;
  int64_t offset = 0;
  uint64_t part = 0;
};

// A field's levels: pressure in hPa to its message. std::greater puts the
// bottom of the atmosphere (highest pressure) first.
using Levels = std::map<float, MessageRef, std::greater<float>>;

// The chosen levels, bottom up (highest pressure first), without repeats.
// `present` holds the pressures of each 3D field that has any; `list` is used
// by kList only. Throws InputError when the choice leaves no level.
std::vector<float> choose_levels(LevelChoice choice, const std::vector<float>& list,
                                 const std::vector<std::vector<float>>& present);

// The nearest level of `have` below p (higher pressure) and the nearest above
// it; nothing when p is one of them or not enclosed by two.
std::optional<std::pair<float, float>> enclosing_levels(const Levels& have, float p);

// The weight of the upper level at p, linear in ln p.
float logp_weight(float lower, float upper, float p);

// a + w·(b − a) at every point; a point where either holds the upstream flag
// gets the flag.
void interpolate(const float* a, const float* b, float w, float* out, std::size_t n);

}  // namespace i2m::grib
