#include "grib2input/read/levels.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "format/constants.h"
#include "grib2input/errors.h"

namespace i2m::grib {

std::vector<float> choose_levels(LevelChoice choice, const std::vector<float>& list,
                                 const std::vector<std::vector<float>>& present) {
  std::set<float, std::greater<float>> chosen;
  switch (choice) {
    case LevelChoice::kList: chosen.insert(list.begin(), list.end()); break;
    case LevelChoice::kAll:
      for (const auto& f : present) chosen.insert(f.begin(), f.end());
      break;
    case LevelChoice::kCommon:
      if (!present.empty()) chosen.insert(present[0].begin(), present[0].end());
      for (const auto& f : present)
        std::erase_if(chosen, [&](float p) { return std::find(f.begin(), f.end(), p) == f.end(); });
      break;
  }
  if (chosen.empty())
    throw InputError(choice == LevelChoice::kCommon ? "no pressure level is common to every 3D field"
                                                    : "no pressure level to convert");
  return {chosen.begin(), chosen.end()};
}

std::optional<std::pair<float, float>> enclosing_levels(const Levels& have, float p) {
  // Levels run from high to low pressure: the first above p in the map's
  // order is the nearest level of lower pressure.
  auto upper = have.upper_bound(p);
  if (upper == have.end() || upper == have.begin()) return std::nullopt;
  auto lower = std::prev(upper);
  if (lower->first == p) return std::nullopt;  // present, nothing to interpolate
  return std::pair{lower->first, upper->first};
}

float logp_weight(float lower, float upper, float p) {
  float la = std::log(lower), lb = std::log(upper);
  return (la - std::log(p)) / (la - lb);
}

void interpolate(const float* a, const float* b, float w, float* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    out[i] = a[i] == kUpstreamFlag || b[i] == kUpstreamFlag ? kUpstreamFlag : a[i] + w * (b[i] - a[i]);
}

}  // namespace i2m::grib
