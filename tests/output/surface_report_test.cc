#include "output/surface_report.h"
