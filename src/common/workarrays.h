// The work arrays: flat 4-byte float fields, i fastest, then j, then k, so one
// level of one field (or one slot of the surface stack) is one contiguous
// slab. All live in one anonymous mapping whose pages are not touched until a
// stage writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace i2m {

// Surface stack slots, numbered from 1.
enum Slot : int {
  kLsm = 1, kMslp, kPsfc, kTopo,
  kSoilt1, kSoilm1, kSoilt2, kSoilm2, kSoilt3, kSoilm3, kSoilt4, kSoilm4,
};

class WorkArrays {
 public:
  WorkArrays() = default;
  WorkArrays(WorkArrays&& o) noexcept;
  WorkArrays& operator=(WorkArrays&& o) noexcept;
  WorkArrays(const WorkArrays&) = delete;
  WorkArrays& operator=(const WorkArrays&) = delete;
  ~WorkArrays();

  float* ht = nullptr;     // geopotential height, m
  float* tp = nullptr;     // temperature, K
  float* uw = nullptr;     // zonal wind, m/s
  float* vw = nullptr;     // meridional wind, m/s
  float* rh = nullptr;     // relative humidity, percent
  float* q = nullptr;      // specific humidity as delivered
  float* qnew2 = nullptr;  // specific humidity for the model, kg/kg
  float* slp = nullptr;    // the 12 surface fields
  float* dummy = nullptr;  // scratch field for unused input records
  float* pr = nullptr;     // level pressures, hPa

  std::size_t nxy = 0;     // points in one horizontal field
  std::size_t nlev = 0;    // levels held (nz, or 0 when nz < 1)
  std::size_t bytes = 0;   // size of the whole mapping
  // Set by the input reader, which replaces the upstream missing flags while
  // each value is in cache, so that the level checks need not pass over the
  // fields again.
  bool flags_replaced = false;

  // Level k (from 1) of a 3D field, or slot k of slp.
  float* level(float* field, std::size_t k) const { return field + (k - 1) * nxy; }

  // Releases the mapping; the arrays are gone afterwards.
  void release();

 private:
  friend WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);
  void* base_ = nullptr;
};

// Creates every work array for an nx × ny × nz grid. Throws OverflowError when
// an array would hold 2^62 elements or more, MemoryError when the memory cannot
// be had. A dimension below 1 gives empty arrays.
WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);

}  // namespace i2m
