#include "input/read_input_fields.h"
