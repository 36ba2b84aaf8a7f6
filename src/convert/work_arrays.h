// The work arrays: flat 4-byte float fields, i fastest, then j, then k, so one
// level of one field (or one slot of the surface stack) is one contiguous
// slab. All live in one anonymous mapping whose pages are not touched until a
// stage writes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/constants.h"

namespace i2m {

// The arrays, in the order they lie in the mapping.
enum class Array : std::size_t { ht, tp, uw, vw, rh, slp, dummy, q11, pr, count };

class WorkArrays {
 public:
  WorkArrays() = default;
  WorkArrays(WorkArrays&& o) noexcept;
  WorkArrays& operator=(WorkArrays&& o) noexcept;
  WorkArrays(const WorkArrays&) = delete;
  WorkArrays& operator=(const WorkArrays&) = delete;
  ~WorkArrays();

  float* operator[](Array a) const { return s_.arrays[static_cast<std::size_t>(a)]; }
  float* ht() const { return (*this)[Array::ht]; }        // geopotential height, m
  float* tp() const { return (*this)[Array::tp]; }        // temperature, K
  float* uw() const { return (*this)[Array::uw]; }        // zonal wind, m/s
  float* vw() const { return (*this)[Array::vw]; }        // meridional wind, m/s
  float* rh() const { return (*this)[Array::rh]; }        // relative humidity, percent
  float* slp() const { return (*this)[Array::slp]; }      // the 12 surface fields
  float* dummy() const { return (*this)[Array::dummy]; }  // scratch field for the input records not held
  // Specific humidity as delivered, at grid point (1, 1) of each level: the
  // level checks read no other value of it, so no other is held.
  float* q11() const { return (*this)[Array::q11]; }
  float* pr() const { return (*this)[Array::pr]; }  // level pressures, hPa

  std::size_t nxy() const { return s_.nxy; }      // points in one horizontal field
  std::size_t nlev() const { return s_.nlev; }    // levels held (nz, or 0 when nz < 1)
  std::size_t bytes() const { return s_.bytes; }  // size of the whole mapping

  // Level k (from 1) of a 3D field, or slot k of slp.
  float* level(float* field, std::size_t k) const { return field + (k - 1) * s_.nxy; }

  // Releases the mapping; the arrays are gone afterwards.
  void release();

 private:
  friend WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);
  // Everything a WorkArrays holds, so that a move takes it whole.
  struct State {
    void* base = nullptr;
    std::size_t bytes = 0;
    std::array<float*, static_cast<std::size_t>(Array::count)> arrays{};
    std::size_t nxy = 0;
    std::size_t nlev = 0;
  };
  State s_;
};

// Creates every work array for an nx × ny × nz grid. Throws OverflowError when
// an array would hold 2^62 elements or more, MemoryError when the memory cannot
// be had. A dimension below 1 gives empty arrays.
WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);

}  // namespace i2m
