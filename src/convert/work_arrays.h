// The work arrays: what a run holds between its two readings of the input
// field file. Of the fields only the values at grid point (1, 1) are held,
// which decide the run (the level checks, the humidity patch, the soil
// completion), and where each record lies in the file; the fields
// themselves pass through three buffers of a piece of rows each on their
// way from the input to the work file. The arrays that grow with the levels
// and the buffers live in one anonymous mapping, made before anything is
// read, so that a run that cannot have its memory ends before its first
// console line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "format/constants.h"

namespace i2m {

// The level arrays, in the order they lie in the mapping: the level
// pressures (hPa), then the values at (1, 1) of each level as the input
// reader leaves them.
enum class Array : std::size_t { pr, ht, tp, uw, vw, rh, q, count };

// Where a slot of the surface stack takes its values from: the slot that
// the input field file fills (kLsm, kMslp, kPsfc, kTopo, kSoilt1, kSoilm1,
// kSoilt4 or kSoilm4) and how many times its rows are filled on the way.
struct SlotSource {
  int slot = 0;
  int fills = 0;
};

// The buffers a piece passes through; kTemperature and kHumidity hold T and
// rh while the derived humidity goes to kDerived.
enum class Buffer : std::size_t { kTemperature, kHumidity, kDerived, count };

// A piece of a field on its way from the input to the work file: rows
// [row, row + rows) of `levels` levels from level k (from 1), each level's
// rows after the previous level's. It is either rows of one level, or whole
// levels (rows is ny) where several fit a buffer.
struct Piece {
  int32_t k = 1;
  int32_t levels = 1;
  std::size_t row = 0;
  std::size_t rows = 0;
};

class WorkArrays {
 public:
  WorkArrays() = default;
  WorkArrays(WorkArrays&& o) noexcept;
  WorkArrays& operator=(WorkArrays&& o) noexcept;
  WorkArrays(const WorkArrays&) = delete;
  WorkArrays& operator=(const WorkArrays&) = delete;
  ~WorkArrays();

  // Array a, one value a level.
  float* operator[](Array a) const { return s_.levels[static_cast<std::size_t>(a)]; }
  float* pr() const { return (*this)[Array::pr]; }  // level pressures, hPa
  float* ht11() const { return (*this)[Array::ht]; }
  float* tp11() const { return (*this)[Array::tp]; }
  float* uw11() const { return (*this)[Array::uw]; }
  float* vw11() const { return (*this)[Array::vw]; }
  float* rh11() const { return (*this)[Array::rh]; }  // percent
  float* q11() const { return (*this)[Array::q]; }    // as delivered, 0 for the top five levels
  // The level (from 1) whose relative humidity level k takes: k itself
  // unless the humidity patch copies another level into it.
  int32_t* rh_from() const { return s_.rh_from; }

  // Record r (from 1) of the input field file: where its payload begins and
  // its value at (1, 1) as it lies in the file, at r − 1.
  int64_t* record_offset() const { return s_.record_offset; }
  uint32_t* record_word() const { return s_.record_word; }

  // Slot s (from 1) of the surface stack: its value at (1, 1) as read and
  // where its values come from, at s − 1.
  std::array<float, kSlots>& slot11() { return s_.slot11; }
  const std::array<float, kSlots>& slot11() const { return s_.slot11; }
  std::array<SlotSource, kSlots>& slot_source() { return s_.slot_source; }
  const std::array<SlotSource, kSlots>& slot_source() const { return s_.slot_source; }
  // The values of every slot at the surface report's two points, as
  // written: slot s of point n at n·kSlots + s − 1.
  std::array<float, 2 * kSlots>& samples() { return s_.samples; }
  const std::array<float, 2 * kSlots>& samples() const { return s_.samples; }

  // A buffer of piece_levels() levels of piece_rows() rows of nx values.
  float* buffer(Buffer b) const { return s_.buffers[static_cast<std::size_t>(b)]; }
  std::size_t piece_rows() const { return s_.piece_rows; }
  std::size_t piece_levels() const { return s_.piece_levels; }
  std::size_t nx() const { return s_.nx; }
  std::size_t ny() const { return s_.ny; }

  // Calls f(piece) for each piece of levels 1 … nlev of a field, in the
  // order of the levels and rows.
  template <typename F>
  void for_each_piece(int32_t nlev, F&& f) const {
    if (s_.piece_rows == 0) return;
    const auto step = static_cast<int32_t>(s_.piece_levels);
    for (int32_t k = 1; k <= nlev; k += step) {
      const int32_t levels = std::min(step, nlev - k + 1);
      for (std::size_t row = 0; row < s_.ny; row += s_.piece_rows)
        f(Piece{k, levels, row, std::min(s_.piece_rows, s_.ny - row)});
    }
  }

  std::size_t nlev() const { return s_.nlev; }        // levels held (nz, or 0 when nz < 1)
  std::size_t records() const { return s_.records; }  // records of the input field file
  std::size_t bytes() const { return s_.bytes; }      // size of the whole mapping

  // Releases the mapping; the arrays are gone afterwards.
  void release();

 private:
  friend WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);
  // Everything a WorkArrays holds, so that a move takes it whole.
  struct State {
    void* base = nullptr;
    std::size_t bytes = 0;
    std::array<float*, static_cast<std::size_t>(Array::count)> levels{};
    int32_t* rh_from = nullptr;
    int64_t* record_offset = nullptr;
    uint32_t* record_word = nullptr;
    std::array<float*, static_cast<std::size_t>(Buffer::count)> buffers{};
    std::size_t piece_rows = 0;
    std::size_t piece_levels = 0;
    std::size_t nx = 0, ny = 0;
    std::size_t nlev = 0;
    std::size_t records = 0;
    std::array<float, kSlots> slot11{};
    std::array<SlotSource, kSlots> slot_source{};
    std::array<float, 2 * kSlots> samples{};
  };
  State s_;
};

// Rows of nx values in a piece: about 256 KiB of them, at least one row,
// never more than the grid's ny rows or than one read takes.
std::size_t piece_rows(int32_t nx, int32_t ny);

// Levels in a piece: as many whole levels as fit about 256 KiB and one read,
// where a piece holds all ny rows; else 1.
std::size_t piece_levels(int32_t nx, int32_t ny);

// Creates the work arrays for an nx × ny × nz grid. Throws OverflowError
// when a field of the grid (nx × ny × nz values, or nx × ny × 12 of the
// surface stack) has 2^62 values or more, MemoryError when the memory cannot
// be had. A dimension below 1 gives empty arrays, and so
// does a grid whose fields are too long for a record, which the input
// reader refuses.
WorkArrays make_work_arrays(int32_t nx, int32_t ny, int32_t nz);

}  // namespace i2m
