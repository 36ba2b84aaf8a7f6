// What the record reader cannot see record by record: an input file that
// changes while it is read, and data that the control file's grid or level
// list leaves unread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"

namespace i2m {

class InputWatch {
 public:
  // Notes what the open file `fd` is now. `field_bytes` is 4·nx·ny; warnings
  // go to `err`, after what `out` holds so far.
  InputWatch(int fd, std::string path, int64_t field_bytes, std::ostream& out, std::ostream& err);

  // After each record: warns about the first payload longer than a field.
  void record_read(int64_t record, int64_t payload);

  // After the last record: throws IoError when a regular file has changed
  // since it was opened; warns about bytes after the last record.
  void finish();

  // What the file was when it was opened.
  const struct stat& at_open() const { return at_open_; }

 private:
  void warn(const std::string& what);

  int fd_;
  std::string path_;
  int64_t field_bytes_;
  std::ostream& out_;
  std::ostream& err_;
  struct stat at_open_ {};
  bool warned_longer_ = false;
  int64_t records_ = 0;
  int64_t consumed_ = 0;  // bytes of the records read, framing included
};

// The fault of an input file that no longer holds what it held when it was
// opened.
IoError changed_while_read(const std::string& path);

// Throws changed_while_read when the regular file `fd` differs in size or
// times from `at_open`. (A file renamed over the name does not touch the
// open one.)
void require_unchanged(int fd, const std::string& path, const struct stat& at_open);

}  // namespace i2m
