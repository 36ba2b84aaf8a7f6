#include "output/grid_description.h"
