// make_sample_case DIR [NX NY NZ]: writes a plausible conversion case into DIR.
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string_view>

#include "helper_cli/helper_cli.h"
#include "samplecase/sample_case.h"

namespace {

constexpr const char* kUsage =
    "usage: make_sample_case DIR [NX NY NZ]\n"
    "Writes a sample case into DIR (created if needed): InputModelInf.txt, adate.txt,\n"
    "the input field file anl.bin and stdin.txt, the standard input for a run in DIR.\n"
    "NX x NY grid points (at least 1 each, default 36 x 28) and NZ pressure levels\n"
    "(at least 0, default 16) from 1000 hPa up.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n";

bool parse(std::string_view s, int32_t min, int32_t& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && v >= min;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "make_sample_case", kUsage)) return *status;
  int32_t nx = 36, ny = 28, nz = 16;
  if ((argc != 2 && argc != 5) ||
      (argc == 5 && !(parse(argv[2], 1, nx) && parse(argv[3], 1, ny) && parse(argv[4], 0, nz)))) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    i2m::write_case(i2m::make_sample_case(nx, ny, nz), argv[1], "anl.bin");
  } catch (const std::exception& e) {
    std::cerr << "make_sample_case: " << e.what() << '\n';
    return 2;
  }
  std::cout << "make_sample_case: " << nx << " x " << ny << " x " << nz << " case written into " << argv[1]
            << '\n';
  return 0;
}
