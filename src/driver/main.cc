#include <iostream>
#include <unistd.h>

#include "driver/entry.h"

int main() {
  std::ios::sync_with_stdio(false);
  return i2m::Input2ModelData(STDIN_FILENO, std::cout, std::cerr);
}
