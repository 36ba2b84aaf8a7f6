#include <iostream>
#include <string>
#include <vector>

#include "inspect/driver/entry.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return i2m::inspect::inspect_work_file(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                         std::cerr);
}
