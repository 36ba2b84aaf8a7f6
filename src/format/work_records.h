// The model work file: fixed-length little-endian records, one horizontal
// field of 4-byte floats each, no header and no markers. First the nz levels
// (bottom first) of each 3D field, in label order, then the surface slots.
// The two functions at the end write and read its values whatever the
// host's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/constants.h"

namespace i2m {

inline constexpr int kFields3d = 5;

// Labels in work-file order: the name blank-filled to 26 characters, then the
// unit in parentheses. The grid description file lists them.
inline constexpr std::array<std::string_view, kFields3d> kFieldLabels{
    "Zonal wind                (m/s)",   "Meridional wind           (m/s)", "Geopotential height       (m)",
    "Specific humidity         (kg/kg)", "Temperature               (K)",
};
inline constexpr std::array<std::string_view, kSlots> kSlotLabels{
    "Land-sea mask             ( )",   "M S L Pressure            (hPa)", "Surface Pressure          (hPa)",
    "Topography                (m)",   "Soil Temperature  layer 1 (K)",   "Soil Moisture layer 1     (0-1)",
    "Soil Temperature  layer 2 (K)",   "Soil Moisture layer 2     (0-1)", "Soil Temperature  layer 3 (K)",
    "Soil Moisture layer 3     (0-1)", "Soil Temperature  layer 4 (K)",   "Soil Moisture layer 4     (0-1)",
};

// Record numbers, from 1: level k of 3D field f (0 = uw … 4 = tp), slot s.
constexpr int64_t record_of_level(int32_t nz, int f, int32_t k) { return int64_t{f} * nz + k; }
constexpr int64_t record_of_slot(int32_t nz, int s) { return int64_t{kFields3d} * nz + s; }
constexpr int64_t work_record_count(int32_t nz) { return record_of_slot(nz, kSlots); }

// Writes the n floats at p as little-endian words at byte `offset` of `fd`,
// leaving its file offset alone; `path` names the file in messages. Throws
// IoError.
void write_work_values_at(int fd, int64_t offset, const float* p, std::size_t n, const std::string& path);

// Reads exactly n values from byte `offset` of `fd` into dst, in host byte
// order. The size of the file was checked on opening, so a short read is an
// IoError as much as a failed one.
void read_work_values(int fd, int64_t offset, float* dst, std::size_t n, const std::string& path);

}  // namespace i2m
