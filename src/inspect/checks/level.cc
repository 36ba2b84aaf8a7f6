#include "inspect/checks/level.h"

namespace i2m::inspect {

void read_level(const GridInfo& g, const WorkRecords& w, int32_t k, Level& l) {
  read_record(w, record_of_level(g, kZonalWind, k), l.uw);
  read_record(w, record_of_level(g, kMeridionalWind, k), l.vw);
  read_record(w, record_of_level(g, kHeight, k), l.ht);
  read_record(w, record_of_level(g, kHumidity, k), l.q);
  read_record(w, record_of_level(g, kTemperature, k), l.tp);
  l.pa = g.pa[static_cast<std::size_t>(k - 1)];
}

}  // namespace i2m::inspect
