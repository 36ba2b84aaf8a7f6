// A whole conversion case held in memory: the control file's values and
// every field of the input field file, for tests and the sample run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/control_file.h"

namespace i2m {

// Fields in work-array layout: i fastest, then j (j = 1 the southern row),
// then the level. A 3D field holds nz levels, q only nz − 5 (none below 6).
// The control file's values come first.
struct SampleCase : ControlHead {
  std::vector<float> levels;            // hPa, bottom up
  std::vector<float> topo, lsm, psfc;   // m, 0/1, hPa
  std::vector<float> uw, vw, ht;        // m/s, m/s, m
  std::vector<float> mslp;              // hPa
  std::vector<float> tp, rh, q;         // K, fraction 0–1, kg/kg
  std::vector<float> unused;            // the five records the system ignores
  std::vector<float> soilt12, soilt34;  // K, soil layers 1+2 and 3+4
  std::vector<float> soilm12, soilm34;  // fraction 0–1
};

// A deterministic, plausible case on a regional latitude/longitude grid with
// the first nz levels from 1000 hPa up. nx, ny ≥ 1, nz ≥ 0.
SampleCase make_sample_case(int32_t nx, int32_t ny, int32_t nz);

// The payloads of the input field file, one per record in file order: the
// big-endian values of one field, rows north to south.
std::vector<std::string> encode_records(const SampleCase& c);

// Big-endian bytes of one nx × ny field given in work-array layout, rows north to south.
std::string encode_field(const float* field, int32_t nx, int32_t ny);

// The exact bytes of the case's input field file.
std::string encode_input_file(const SampleCase& c);

// The text of the control file InputModelInf.txt for the case.
std::string control_file_text(const SampleCase& c);

// Writes dir/InputModelInf.txt, dir/adate.txt, dir/stdin.txt (input_name and
// a second line) and the input field file dir/input_name; creates dir if
// needed. Throws IoError on failure.
void write_case(const SampleCase& c, const std::string& dir, const std::string& input_name);

}  // namespace i2m
