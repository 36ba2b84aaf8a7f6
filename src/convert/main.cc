#include <iostream>
#include <unistd.h>

#include "convert/driver/command_line.h"
#include "convert/driver/entry.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (auto status = i2m::answer_command_line(argc, argv, std::cout, std::cerr)) return *status;
  i2m::announce_terminal_input(STDIN_FILENO, std::cerr);
  return i2m::Input2ModelData(STDIN_FILENO, std::cout, std::cerr);
}
