#include <iostream>

#include "grib2input/driver/entry.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return i2m::grib::grib2input(argc, argv, std::cout, std::cerr);
}
