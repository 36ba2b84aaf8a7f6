#include "thermo/estab.h"

namespace i2m {

std::array<float, kEsatLast - kEsatFirst + 1> esat;

void es_ini() {}

int32_t esat_index(float) { return kEsatFirst; }

}  // namespace i2m
