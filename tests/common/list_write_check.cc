// Reads lines of an 8-digit hex bit pattern followed by a list-directed
// write of that 4-byte real, and checks that ListLine writes the same.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "common/listout.h"

int main() {
  long checked = 0, differ = 0;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.size() < 9) continue;
    uint32_t bits = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    float x;
    std::memcpy(&x, &bits, 4);
    std::string got = i2m::ListLine().real(x).str();
    got.pop_back();
    ++checked;
    if (got != line.substr(8) && differ++ < 10)
      std::cout << line.substr(0, 8) << ": wrote [" << got << "], expected [" << line.substr(8) << "]\n";
  }
  std::cout << checked << " values checked, " << differ << " differ\n";
  return checked > 0 && differ == 0 ? 0 : 1;
}
