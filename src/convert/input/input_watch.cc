#include "convert/input/input_watch.h"

#include <cerrno>
#include <string>
#include <utility>

namespace i2m {

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A write into the open file shows in its size or its times, to the
// nanosecond, even when it keeps the size.
bool unchanged(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

}  // namespace

IoError changed_while_read(const std::string& path) {
  return IoError(path,
                 "changed while it was read (its size or times differ from when it was opened); "
                 "convert it again once it is complete");
}

void require_unchanged(int fd, const std::string& path, const struct stat& at_open) {
  if (!S_ISREG(at_open.st_mode)) return;
  struct stat now;
  if (::fstat(fd, &now) != 0)
    throw IoError::from_errno(path, "cannot check the file after reading it", errno);
  if (!unchanged(at_open, now)) throw changed_while_read(path);
}

InputWatch::InputWatch(int fd, std::string path, int64_t field_bytes, std::ostream& out, std::ostream& err)
    : fd_(fd), path_(std::move(path)), field_bytes_(field_bytes), out_(out), err_(err) {
  if (::fstat(fd_, &at_open_) != 0) at_open_ = {};
}

void InputWatch::record_read(int64_t record, int64_t payload) {
  ++records_;
  consumed_ += payload + 8;
  if (payload <= field_bytes_ || warned_longer_) return;
  warned_longer_ = true;
  warn("record " + std::to_string(record) + ": payload of " + std::to_string(payload) +
       " bytes is longer than a field of 4 x nx x ny = " + std::to_string(field_bytes_) +
       " bytes; the control file's grid may be smaller than the file's");
}

void InputWatch::finish() {
  if (!S_ISREG(at_open_.st_mode)) return;
  require_unchanged(fd_, path_, at_open_);
  if (at_open_.st_size > consumed_)
    warn(std::to_string(at_open_.st_size - consumed_) + " bytes after record " + std::to_string(records_) +
         ", the last one read; the control file may list fewer levels than the file holds");
}

void InputWatch::warn(const std::string& what) {
  out_.flush();  // the console lines so far come first in a shared log
  err_ << "Input2ModelData: warning: " << file_fault(path_, what) << '\n';
  err_.flush();
}

}  // namespace i2m
