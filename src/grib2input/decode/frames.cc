#include "grib2input/decode/frames.h"

#include <cerrno>
#include <poll.h>

#include "common/failure.h"
#include "common/fdio.h"

namespace i2m::grib {

namespace {
constexpr const char* kPipe = "decoder pipe";
constexpr uint64_t kLongestText = 1u << 20;
}  // namespace

FrameWriter& FrameWriter::raw(const void* p, std::size_t n) {
  write_all(fd_, p, n, kPipe);
  return *this;
}

bool FrameReader::wait(int seconds) {
  pollfd p{fd_, POLLIN, 0};
  int n;
  while ((n = ::poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR) {
  }
  if (n < 0) throw IoError::from_errno(kPipe, "cannot wait for the decoder", errno);
  return n > 0;
}

bool FrameReader::raw(void* p, std::size_t n) { return read_up_to(fd_, p, n, kPipe) == n; }

bool FrameReader::text(std::string& s) {
  uint64_t n = 0;
  if (!value(n) || n > kLongestText) return false;
  s.resize(n);
  return raw(s.data(), n);
}

}  // namespace i2m::grib
