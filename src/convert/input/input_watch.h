// What the record reader cannot see record by record: an input file that
// changes while it is read, and data that the control file's grid or level
// list leaves unread.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <sys/stat.h>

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

 private:
  void warn(const std::string& what);

  int fd_;
  std::string path_;
  int64_t field_bytes_;
  std::ostream& out_;
  std::ostream& err_;
  struct stat at_open_ {};
  bool regular_ = false;
  bool warned_longer_ = false;
  int64_t records_ = 0;
  int64_t consumed_ = 0;  // bytes of the records read, framing included
};

}  // namespace i2m
