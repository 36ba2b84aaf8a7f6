// The decoding child's report to its parent: one frame per event, a tag byte
// and its fields in the host's byte order (both ends are the same program).
// A text is a uint64 length and its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace i2m::grib {

enum Tag : char {
  kMessage = 'M',  // uint64 file, uint64 number; number 0 once the file has been read
  kCounted = 'C',  // uint8 used
  kGrid = 'G',     // int64 ni nj lat_first lat_last lon_first lon_last i_negative
  kTime = 'T',     // text valid, text where
  kField = 'F',    // uint64 entry, float key, uint64 number, int64 offset, uint64 part
  kError = 'E',    // text: the whole error line
  kNoMemory = 'X',
  kDone = 'D',
};

// The child's end. Throws IoError when the parent has gone.
class FrameWriter {
 public:
  explicit FrameWriter(int fd) : fd_(fd) {}
  FrameWriter& tag(Tag t) { return raw(&t, 1); }
  template <class T>
  FrameWriter& value(T v) {
    return raw(&v, sizeof v);
  }
  FrameWriter& text(const std::string& s) { return value<uint64_t>(s.size()).raw(s.data(), s.size()); }
  FrameWriter& raw(const void* p, std::size_t n);

 private:
  int fd_;
};

// The parent's end. Every read is false when the child's end closed before
// the whole field came.
class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}
  // False when nothing comes for `seconds`.
  bool wait(int seconds);
  bool raw(void* p, std::size_t n);
  template <class T>
  bool value(T& v) {
    return raw(&v, sizeof v);
  }
  bool text(std::string& s);

 private:
  int fd_;
};

}  // namespace i2m::grib
