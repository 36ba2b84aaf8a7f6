#include "checks/check_missing_data.h"
