// The input field file between its two readings: the first
// (read_input_fields) checks every record's framing and takes each one's
// value at grid point (1, 1); the second (write_work_records) reads the
// fields a piece of rows at a time, each value finished as it arrives.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "common/fdio.h"
#include "convert/work_arrays.h"
#include "format/input_reader.h"
#include "format/input_records.h"

namespace i2m {

// How the values of field f are finished where they were read, while they
// are in cache: relative humidity goes from fraction to percent, and the
// upstream flags get the values the level checks take (-99999 in the 3D
// fields, 0 in the surface fields; the land-sea mask keeps its flags, which
// the mask reduction turns into 1).
RecordReader::Decode decoder_of(InputField f);

// The input field that fills slot s of the surface stack: one of kLsm,
// kMslp, kPsfc, kTopo, kSoilt1, kSoilm1, kSoilt4, kSoilm4.
InputField field_of_slot(int s);

class InputFields {
 public:
  InputFields() = default;
  // The open file `fd` of an nx × ny × nz grid, `name` in messages, as it
  // was when opened; the work arrays hold where its records lie.
  InputFields(UniqueFd fd, std::string name, const struct stat& at_open, int32_t nx, int32_t ny, int32_t nz);

  // The values of `piece` of field f (a piece of wa.for_each_piece) into dst
  // in work-array layout, finished by decoder_of(f). Level i of the piece is
  // level from[k − 1 + i] of the field when `from` is given (the levels the
  // humidity patch names), else level k + i; the one record of a surface
  // field is its level 1. Throws IoError naming the file as changed while it
  // was read when it no longer holds the bytes the first reading found
  // there.
  void read(const WorkArrays& wa, InputField f, const Piece& piece, float* dst,
            const int32_t* from = nullptr) const;

  // After the last read: throws the same IoError when the file has changed
  // since it was opened, then closes it.
  void finish();

 private:
  UniqueFd fd_;
  std::string name_;
  struct stat at_open_ {};
  uint64_t nx_ = 0, ny_ = 0;
  int32_t nz_ = 0;
};

}  // namespace i2m
