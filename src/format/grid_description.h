// The grid description file beside each work file: a text file of
// list-directed lines giving the levels, the grid and the record labels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace i2m {

// The unpacked GRIB edition 1 section of the grid: element n at n - 1.
using Kgds = std::array<int32_t, 20>;

// Lines that hold neither a level nor a record label.
inline constexpr int kGridDescriptionFixedLines = 38;

// The file's text for nz levels whose pressures (hPa, bottom first) are `pr`;
// `pr` is empty when nz < 1.
std::string grid_description_text(int32_t nz, std::span<const float> pr, const Kgds& kgds);

}  // namespace i2m
