#include "grib2input/levels.h"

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

bool interpolate_logp(const Levels& have, float p, std::vector<float>& out) {
  // Levels run from high to low pressure: the first above p in the map's
  // order is the nearest level of lower pressure.
  auto upper = have.upper_bound(p);
  if (upper == have.end() || upper == have.begin()) return false;
  auto lower = std::prev(upper);
  if (lower->first == p) return false;  // present, nothing to interpolate
  const std::vector<float>& a = lower->second;
  const std::vector<float>& b = upper->second;
  float la = std::log(lower->first), lb = std::log(upper->first);
  float w = (la - std::log(p)) / (la - lb);
  out.resize(a.size());
  for (std::size_t n = 0; n < a.size(); ++n)
    out[n] = a[n] == kUpstreamFlag || b[n] == kUpstreamFlag ? kUpstreamFlag : a[n] + w * (b[n] - a[n]);
  return true;
}

}  // namespace i2m::grib
