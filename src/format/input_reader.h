// The reader of the input field file's framed records (format/input_records.h);
// format/input_writer.h writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/byteorder.h"

namespace i2m {

// Rows of a piece read_rows_at takes in one call, each to its own place.
inline constexpr std::size_t kMaxRowsPerRead = 512;
// The places one call of read_records_at fills: each row of each record, and
// the framing between two records.
inline constexpr std::size_t kMaxPlacesPerRead = 1024;

class RecordReader {
 public:
  // Reads `records` records from `fd`; `path` names the file in messages.
  // Throws ContentError when 4·nx·ny does not fit a 32-bit signed record
  // length.
  // A dimension below 1 gives fields of no values.
  RecordReader(int fd, std::string path, int32_t nx, int32_t ny, int64_t records);

  // Turns the n big-endian words of a piece of one row, read into place at
  // v, into host floats there.
  using Decode = void (*)(float* v, std::size_t n);

  // Reads the next record into `field` (nx·ny floats) in work-array layout:
  // the first payload row becomes row j = ny, values in host byte order, each
  // piece of a row read straight into its place and passed through `decode`
  // there. Extra payload values are skipped. Throws ContentError naming the
  // record when the file ends early or the record is malformed, IoError when
  // the file cannot be read; the field then holds whatever had arrived.
  // The converter reads by scan, read_rows_at and read_records_at instead:
  // this plain reading is the reference the input file's fuzz target and
  // tests hold those to.
  void read(float* field, Decode decode = load_be_floats_in_place);

  // Goes through the next record as read does, checking its framing, but
  // reads of its payload only the value at grid point (1, 1) (the first of
  // the payload's last row) and returns it as it lies in the file. A record
  // that read would refuse is refused here with the same message.
  uint32_t scan();

  // The payload length of the record last read, in bytes.
  int64_t payload_length() const { return read_length_; }

  // Where the payload of the record last read begins, in bytes from the
  // start of the file.
  int64_t payload_offset() const { return payload_at_; }

 private:
  void begin_record();
  void end_record();
  void read_payload(float* field, Decode decode);
  void skip(uint64_t n);
  [[noreturn]] void payload_ends(uint64_t available) const;
  std::string end_before(int64_t record) const;
  // Throws ContentError naming `record`; adds the byte-order hint when the fault
  // is in the current record and its length word looked reversed.
  [[noreturn]] void fail(int64_t record, const std::string& fault) const;

  int fd_;
  std::string path_;
  uint64_t nx_ = 0, ny_ = 0;
  int64_t expected_ = 0;  // payload bytes of one field, 4·nx·ny
  int64_t records_;
  int64_t record_ = 0;       // number of the record being read, from 1
  int64_t length_ = 0;       // its leading length
  int64_t read_length_ = 0;  // of the record last read
  int64_t pos_ = 0;          // bytes of the file gone through
  int64_t payload_at_ = 0;   // offset of the current payload
  bool have_length_ = false;
  bool reversed_ = false;  // its length word reads as expected_ byte-reversed
  bool regular_ = false;   // the file can be skipped through with lseek
  int64_t size_ = 0;       // of a regular file
  // Where extra payload goes in a file that cannot seek; its pages are
  // touched only there.
  std::unique_ptr<unsigned char[]> buf_;
};

// Reads rows [row, row + rows) of a field in work-array layout (row 0 the
// southern one, which is the payload's last) from the payload that begins at
// byte `payload_at` of `fd`, rows of nx values, ny rows in all, into dst:
// rows turned, each value as it lies in the file. rows is at most
// kMaxRowsPerRead. Returns the bytes read, fewer than 4·nx·rows only when
// the file ends early; throws IoError when it cannot be read.
std::size_t read_rows_at(int fd, int64_t payload_at, uint64_t nx, uint64_t ny, uint64_t row, uint64_t rows,
                         float* dst, const std::string& path);

// Reads `count` whole records that follow one another in the file, each
// payload exactly 4·nx·ny bytes and the first beginning at `payload_at`,
// into dst one field after another, each as read_rows_at reads it;
// count·(ny + 1) − 1 is at most kMaxPlacesPerRead. Returns the bytes read,
// the framing between the records included: fewer than
// count·(4·nx·ny + 8) − 8 only when the file ends early.
std::size_t read_records_at(int fd, int64_t payload_at, uint64_t nx, uint64_t ny, uint64_t count, float* dst,
                            const std::string& path);

}  // namespace i2m
