#include "output/work_file.h"
