#include "grib2input/decode/frames.h"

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

bool FrameReader::raw(void* p, std::size_t n) { return read_up_to(fd_, p, n, kPipe) == n; }

bool FrameReader::text(std::string& s) {
  uint64_t n = 0;
  if (!value(n) || n > kLongestText) return false;
  s.resize(n);
  return raw(s.data(), n);
}

}  // namespace i2m::grib
