// make_input_seeds DIR: writes the seed corpus of input_file_fuzz into DIR.
// Each seed is the three grid bytes the target decodes, then a file.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "format/input_writer.h"
#include "helper_cli/helper_cli.h"
#include "samplecase/sample_case.h"

namespace {

constexpr const char* kUsage =
    "usage: make_input_seeds DIR\n"
    "Writes the seed corpus of input_file_fuzz into the existing folder DIR.\n";

std::string grid(int32_t nx, int32_t ny, int32_t nz) {
  return {static_cast<char>(nx - 1), static_cast<char>(ny - 1), static_cast<char>(nz + 1)};
}

std::string file_of(int32_t nx, int32_t ny, int32_t nz) {
  return i2m::encode_input_file(i2m::make_sample_case(nx, ny, nz));
}

void put(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream f(dir + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + dir + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "make_input_seeds", kUsage)) return *status;
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string dir = argv[1];
  put(dir, "valid_2x2x1", grid(2, 2, 1) + file_of(2, 2, 1));
  put(dir, "valid_4x3x2", grid(4, 3, 2) + file_of(4, 3, 2));
  put(dir, "valid_3x2x6", grid(3, 2, 6) + file_of(3, 2, 6));
  put(dir, "valid_2x1x0", grid(2, 1, 0) + file_of(2, 1, 0));

  std::vector<std::string> records = i2m::encode_records(i2m::make_sample_case(2, 2, 1));
  for (std::string& p : records) p += std::string(8, '\x7f');
  put(dir, "extra_payload_2x2x1", grid(2, 2, 1) + i2m::frame_records(records) + "trailing junk");

  std::string little = file_of(2, 2, 1);
  for (std::size_t r = 0; r < little.size(); r += 24) {  // both length words of every record
    std::swap(little[r], little[r + 3]);
    std::swap(little[r + 1], little[r + 2]);
    std::swap(little[r + 20], little[r + 23]);
    std::swap(little[r + 21], little[r + 22]);
  }
  put(dir, "little_endian_2x2x1", grid(2, 2, 1) + little);

  put(dir, "truncated_4x3x2", grid(4, 3, 2) + file_of(4, 3, 2).substr(0, 56 * 9 + 20));

  std::string mismatch = file_of(2, 2, 1);
  mismatch[24 * 3 + 23] = '\x11';  // trailer of record 4
  put(dir, "trailer_mismatch_2x2x1", grid(2, 2, 1) + mismatch);
  return 0;
}
