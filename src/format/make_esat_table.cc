// Writes the source of the saturation vapour pressure table: built with the
// build's own maths library, it holds the values a run would compute, and a
// run need not spend its start computing them.
//   make_esat_table OUTPUT
#include <cstdio>

#include "format/estab.h"
#include "format/goff_gratch.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_esat_table OUTPUT\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs(
      "// Written by make_esat_table.\n#include \"format/estab.h\"\n\nnamespace i2m {\n\n"
      "const EsatTable& esat() {\n  static constexpr EsatTable table = {\n",
      out);
  // Hexadecimal floats are exact.
  for (int32_t n = i2m::kEsatFirst; n <= i2m::kEsatLast; ++n)
    std::fprintf(out, "      %af,\n", i2m::goff_gratch(i2m::entry_temperature(n)));
  std::fputs("  };\n  return table;\n}\n\n}  // namespace i2m\n", out);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
