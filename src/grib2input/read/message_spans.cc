#include "grib2input/read/message_spans.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace i2m::grib {

namespace {

// The bytes read around the place asked for: a message's first sections lie
// together, so that one read mostly serves all of their headers.
class Window {
 public:
  explicit Window(int fd) : fd_(fd) {}

  // The n bytes (n <= the window) at `at`, good until the next call;
  // nullptr when they cannot be read.
  const unsigned char* at(int64_t at, std::size_t n) {
    if (at < start_ || at + static_cast<int64_t>(n) > start_ + static_cast<int64_t>(size_)) {
      start_ = at;
      size_ = 0;
      while (size_ < bytes_.size()) {
        ssize_t r =
            ::pread(fd_, bytes_.data() + size_, bytes_.size() - size_, at + static_cast<int64_t>(size_));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size_ += static_cast<std::size_t>(r);
      }
      if (size_ < n) return nullptr;
    }
    return bytes_.data() + (at - start_);
  }

 private:
  int fd_;
  std::array<unsigned char, 4096> bytes_{};
  int64_t start_ = 0;
  std::size_t size_ = 0;
};

uint64_t big_endian(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

constexpr int64_t kGrib2Indicator = 16;
constexpr int64_t kEndMark = 4;  // "7777"
constexpr uint64_t kGrib1LargeMessage = 0x800000;

// The section that may follow section `last` (0: the indicator) of a GRIB 2
// message: 1, then 2 (or none) and 3 to 7 in order, and after a field's
// section 7 the next field's 2, 3 or 4.
bool may_follow(int last, int next) {
  switch (last) {
    case 0: return next == 1;
    case 1: return next == 2 || next == 3;
    case 7: return next >= 2 && next <= 4;
    default: return next == last + 1;
  }
}

// The fields of the GRIB 2 message of `length` bytes at `offset`: one per
// section 7; 0 when its sections do not fill it in order up to its 7777.
uint64_t grib2_fields(Window& w, int64_t offset, int64_t length) {
  const int64_t end = offset + length - kEndMark;
  uint64_t fields = 0;
  int last = 0;
  for (int64_t at = offset + kGrib2Indicator; at < end;) {
    const unsigned char* h = w.at(at, 5);
    if (!h) return 0;
    int64_t size = static_cast<int64_t>(big_endian(h, 4));
    int number = h[4];
    if (size < 5 || at + size > end || !may_follow(last, number)) return 0;
    fields += number == 7;
    last = number;
    at += size;
  }
  return last == 7 ? fields : 0;
}

}  // namespace

std::optional<std::vector<MessageSpan>> message_spans(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int64_t size = st.st_size;
  Window w(fd);
  std::vector<MessageSpan> spans;
  for (int64_t at = 0; at < size;) {
    // Zeros that pad a message, which every reader passes over.
    const unsigned char* pad;
    while (at < size && (pad = w.at(at, 1)) && *pad == 0) ++at;
    if (at == size && !spans.empty()) break;
    const unsigned char* h = w.at(at, kGrib2Indicator);
    if (!h || std::memcmp(h, "GRIB", 4) != 0) return std::nullopt;
    const int edition = h[7];
    MessageSpan s{at, 0, 1};
    if (edition == 1) {
      uint64_t length = big_endian(h + 4, 3);
      if (length & kGrib1LargeMessage) return std::nullopt;
      s.length = static_cast<int64_t>(length);
    } else if (edition == 2) {
      uint64_t length = big_endian(h + 8, 8);
      if (length > static_cast<uint64_t>(size)) return std::nullopt;
      s.length = static_cast<int64_t>(length);
    } else {
      return std::nullopt;
    }
    if (s.length < kGrib2Indicator + kEndMark || at + s.length > size) return std::nullopt;
    const unsigned char* end = w.at(at + s.length - kEndMark, kEndMark);
    if (!end || std::memcmp(end, "7777", kEndMark) != 0) return std::nullopt;
    if (edition == 2 && (s.fields = grib2_fields(w, at, s.length)) == 0) return std::nullopt;
    spans.push_back(s);
    at += s.length;
  }
  if (spans.empty()) return std::nullopt;
  return spans;
}

}  // namespace i2m::grib
