// List-style input, as a Fortran list-directed read takes it: values
// separated by blanks, tabs, commas or line ends; each read starts on a new
// line and ignores whatever follows its last value on the line it ends on.
// A carriage return that ends a line belongs to the line end; any other one
// separates values like a blank.
// A fault in the text throws ContentError naming the file, the line and the
// text; a failed read throws IoError.
// Repeat counts, empty values between commas and a slash ending a read are
// not part of this dialect; they are reported as faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/fdio.h"

namespace i2m {

class ListReader {
 public:
  // Reads from `fd` as needed; `name` identifies the file in messages.
  ListReader(int fd, std::string name);

  // The next line as text, its first `width` characters, blank-filled.
  std::string read_record(std::size_t width, std::string_view what);

  // One read of integers (32-bit, optional sign), one for each name given;
  // the names appear in messages.
  std::vector<int32_t> read_integers(std::initializer_list<std::string_view> names);
  int32_t read_integer(std::string_view name) { return read_integers({name})[0]; }

  // One read of a real number, rounded straight to the nearest 4-byte float.
  float read_real(std::string_view what);

  // One read of a text value (a word or a quoted string), cut or
  // blank-filled to `width` characters.
  std::string read_text(std::size_t width, std::string_view what);

 private:
  bool next_line();
  std::string_view next_value(std::string_view what, bool first);
  [[noreturn]] void fail(std::string_view fault) const;
  [[noreturn]] void fail_at_end(std::string_view what) const;

  int fd_;
  std::string name_;
  std::string buf_;      // bytes read from fd_ and not yet taken as lines
  std::size_t pos_ = 0;  // start of the next line in buf_
  bool eof_ = false;
  std::string line_;     // the current line, without its line end
  std::size_t col_ = 0;  // next character of line_ to look at
  long line_no_ = 0;
};

}  // namespace i2m
