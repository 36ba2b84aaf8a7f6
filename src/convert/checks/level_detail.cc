#include "convert/checks/level_detail.h"

#include <sstream>

namespace i2m {

std::string level_detail(const char* field, const char* fault, std::size_t k, float pressure) {
  std::ostringstream s;
  s << field << ' ' << fault << ", level " << k << " (" << pressure << " hPa)";
  return s.str();
}

}  // namespace i2m
