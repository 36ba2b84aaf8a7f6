// Writes a complete case directory for Input2ModelData: the control file, the
// date file, the input field file and the two standard-input lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grib2input/assemble.h"
#include "grib2input/window.h"

namespace i2m::grib {

// The length of the longest prefix of `s` of at most `n` bytes that does not
// end inside a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view s, std::size_t n);

// The input field file's name for a valid time: fields_YYYYMMDDHH.bin.
std::string field_file_name(const std::string& valid_time);

// The control file: label, nx ny nz, gridtype 0, the corner points and
// increments in millidegrees (south-west first), then the levels bottom up,
// each written so that it reads back as exactly the same float.
std::string control_text(const std::string& label, const Cut& cut, const std::vector<float>& levels);

// The records of the input field file in file order: topo, lsm, psfc, u, v, z
// by level, mslp, t, rh by level, q on the lowest nz − 5 levels, five unused
// records (`unused`, one field), soil temperature 1+2 and 3+4, soil moisture
// 1+2 and 3+4.
std::vector<const float*> record_sequence(const Assembled& a, const float* unused);

// Writes the records as big-endian framed records of nxy floats each.
void write_field_file(const std::string& path, const std::vector<const float*>& records, std::size_t nxy);

struct CaseFiles {
  std::string control, date, fields, stdin_lines;  // paths
  std::size_t records = 0;                         // in the input field file
};

// Writes all four files into `dir`, creating it if needed.
CaseFiles write_case(const std::string& dir, const std::string& label, const std::string& valid_time,
                     const Cut& cut, const Assembled& a);

}  // namespace i2m::grib
