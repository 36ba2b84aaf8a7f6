#include "format/work_records.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"

namespace i2m {

namespace {

// Bytes a big-endian host turns at a time: a field of any size costs no more
// memory than that.
constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

// On a little-endian host that is one write straight from the array;
// elsewhere the words go through a bounded buffer.
void write_work_values_at(int fd, int64_t offset, const float* p, std::size_t n, const std::string& path) {
  if constexpr (kHostIsLittleEndian) {
    pwrite_all(fd, p, n * sizeof(float), offset, path);
  } else {
    std::vector<unsigned char> buf(4 * std::min(n, kChunk));
    for (std::size_t done = 0; done < n;) {
      const std::size_t m = std::min(n - done, kChunk);
      store_le_floats(buf.data(), p + done, m);
      pwrite_all(fd, buf.data(), m * sizeof(float), offset + static_cast<int64_t>(4 * done), path);
      done += m;
    }
  }
}

namespace {

// Keeps each system call below the kernel's per-call transfer limit.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

}  // namespace

void read_work_values(int fd, int64_t offset, float* dst, std::size_t n, const std::string& path) {
  auto* p = reinterpret_cast<unsigned char*>(dst);
  const std::size_t bytes = 4 * n;
  std::size_t got = 0;
  while (got < bytes) {
    std::size_t want = std::min(bytes - got, kMaxChunk);
    ssize_t r = ::pread(fd, p + got, want, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(path, "read failed", errno);
    }
    if (r == 0) throw IoError(path, "ends early: the file shrank while it was read");
    got += static_cast<std::size_t>(r);
  }
  if constexpr (!kHostIsLittleEndian) load_le_floats(dst, p, n);
}

}  // namespace i2m
