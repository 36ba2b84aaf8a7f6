#include "convert/e2e/case_fixture.h"

#include <vector>

#include "format/estab.h"
#include "support/temp_dir.h"

namespace i2m::testing {

namespace {

void append(std::string& out, const float* v, std::size_t n) {
  out.append(reinterpret_cast<const char*>(v), n * sizeof(float));  // little-endian host
}

}  // namespace

SampleCase clean_case(int32_t nx, int32_t ny, int32_t nz) {
  SampleCase c = make_sample_case(nx, ny, nz);
  for (std::vector<float>* soil : {&c.soilt12, &c.soilt34, &c.soilm12, &c.soilm34})
    for (float& v : *soil)
      if (v == 0.0f) v = 0.25f;
  return c;
}

std::string expected_work_file(const SampleCase& c) {
  const std::size_t nxy = static_cast<std::size_t>(c.nx) * c.ny;
  const std::size_t n3 = nxy * c.levels.size();
  // Specific humidity from the table and the formula, point by point.
  std::vector<float> q(n3);
  for (std::size_t p = 0; p < n3; ++p) {
    const float e = esat()[esat_index(c.tp[p]) - kEsatFirst];
    const float pr = c.levels[p / nxy];
    q[p] = (c.rh[p] * 100.0f) * ((0.00622f * e) / (pr - e));
  }
  std::string out;
  const std::vector<float>* fields[] = {&c.uw, &c.vw, &c.ht, &q, &c.tp};
  for (const std::vector<float>* f : fields) append(out, f->data(), n3);
  const std::vector<float>* slots[] = {&c.lsm,     &c.mslp,    &c.psfc,    &c.topo,
                                       &c.soilt12, &c.soilm12, &c.soilt12, &c.soilm12,
                                       &c.soilt34, &c.soilm34, &c.soilt34, &c.soilm34};
  for (const std::vector<float>* s : slots) append(out, s->data(), nxy);
  return out;
}

std::string golden(const std::string& name) {
  return read_file(std::string(I2M_TESTS_DIR) + "/e2e/golden/" + name);
}

}  // namespace i2m::testing
