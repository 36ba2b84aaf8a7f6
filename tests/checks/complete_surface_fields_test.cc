#include "checks/complete_surface_fields.h"
