#include "checks/rh_fix.h"
