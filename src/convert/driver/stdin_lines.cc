#include "convert/driver/stdin_lines.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include "common/failure.h"
#include "common/namefield.h"

namespace i2m {

namespace {

constexpr const char* kName = "standard input";

// Bytes from fd without reading past what is used: a seekable input is read
// in blocks and repositioned afterwards; a pipe or terminal byte by byte.
class LineSource {
 public:
  explicit LineSource(int fd) : fd_(fd), seekable_(lseek(fd, 0, SEEK_CUR) >= 0) {}

  // Next byte, or -1 at the end of the input.
  int get() {
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }

  // Leaves the file offset just after the last byte taken.
  void give_back_unused() {
    if (seekable_ && pos_ < len_) lseek(fd_, -static_cast<off_t>(len_ - pos_), SEEK_CUR);
    len_ = pos_;
  }

 private:
  bool fill() {
    for (;;) {
      ssize_t r = ::read(fd_, buf_, seekable_ ? sizeof buf_ : 1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw IoError::from_errno(kName, "read failed", errno);
      pos_ = 0;
      len_ = static_cast<std::size_t>(r);
      return r > 0;
    }
  }

  int fd_;
  bool seekable_;
  char buf_[4096];
  std::size_t pos_ = 0, len_ = 0;
};

// One line into a name field; false when the input has ended before it.
bool read_line(LineSource& src, std::string& field) {
  std::string line;
  bool any = false, cut = false;
  for (int c; (c = src.get()) >= 0;) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kNameFieldWidth)
      line += static_cast<char>(c);
    else
      cut = true;
  }
  if (!any) return false;
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  field = fit_field(line);
  return true;
}

}  // namespace

InputLines read_input_lines(int fd) {
  LineSource src(fd);
  InputLines lines;
  bool ok = read_line(src, lines.inpath) && read_line(src, lines.secondline);
  src.give_back_unused();
  if (!ok)
    throw ContentError(
        kName, "ends before the second line (two lines are needed: the input field file, then any line)");
  return lines;
}

}  // namespace i2m
