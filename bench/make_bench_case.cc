// Writes a large valid case for the benchmark: the sample case with upstream
// flags scattered away from grid point (1, 1) and empty soil cells, so every
// stage does its real work.
//   make_bench_case DIR NX NY NZ
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/failure.h"
#include "format/constants.h"
#include "helper_cli/helper_cli.h"
#include "samplecase/sample_case.h"

namespace {

constexpr const char* kUsage =
    "usage: make_bench_case DIR NX NY NZ\n"
    "Writes the benchmark's case into DIR: the sample case of NX x NY points (at least\n"
    "2 each) and NZ levels with upstream flags and empty soil cells scattered in it.\n";

// Flags every `stride`-th point, never the first point of a level.
void scatter_flags(std::vector<float>& f, std::size_t nxy, std::size_t stride) {
  for (std::size_t p = stride; p < f.size(); p += stride)
    if (p % nxy != 0) f[p] = i2m::kUpstreamFlag;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "make_bench_case", kUsage)) return *status;
  if (argc != 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int nx = std::atoi(argv[2]), ny = std::atoi(argv[3]), nz = std::atoi(argv[4]);
  if (nx < 2 || ny < 2 || nz < 0) {
    std::fprintf(stderr, "make_bench_case: need NX, NY >= 2 and NZ >= 0\n");
    return 2;
  }
  i2m::SampleCase c = i2m::make_sample_case(nx, ny, nz);
  const std::size_t nxy = static_cast<std::size_t>(nx) * ny;
  scatter_flags(c.tp, nxy, 9973);
  scatter_flags(c.rh, nxy, 7919);
  scatter_flags(c.ht, nxy, 10007);
  scatter_flags(c.soilt12, nxy, 101);
  // Sea cells have no soil moisture already; give some land cells none either.
  for (std::size_t p = 1; p < nxy; p += 37) c.soilm34[p] = 0.0f;
  try {
    i2m::write_case(c, argv[1], "anl.bin");
  } catch (const i2m::IoError& e) {
    std::fprintf(stderr, "make_bench_case: %s\n", e.what());
    return 2;
  }
  return 0;
}
