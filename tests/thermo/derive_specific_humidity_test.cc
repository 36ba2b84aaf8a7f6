#include "thermo/derive_specific_humidity.h"
