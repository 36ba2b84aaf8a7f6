#include "thermo/estab.h"
