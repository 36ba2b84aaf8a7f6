#include "common/fdio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "common/failure.h"

namespace i2m {

namespace {
// Keeps each system call below the kernel's per-call transfer limit.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// A NUL would silently cut the name the system opens.
void refuse_nul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw IoError(path, "file name holds a NUL character");
}
}  // namespace

UniqueFd open_for_writing(const std::string& path) {
  refuse_nul(path);
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError::from_errno(path, "cannot open for writing", errno);
  return UniqueFd(fd);
}

std::size_t read_up_to(int fd, void* buf, std::size_t n, const std::string& path) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    std::size_t want = n - got < kMaxChunk ? n - got : kMaxChunk;
    ssize_t r = ::read(fd, p + got, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(path, "read failed", errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

namespace {

// Calls read_some(iov, count, got) until the buffers are full or the file
// ends; each call reads into what is left of them, `got` bytes in.
template <typename ReadSome>
std::size_t fill_buffers(struct iovec* iov, std::size_t count, const std::string& path, ReadSome read_some) {
  std::size_t got = 0;
  while (count > 0) {
    const ssize_t r = read_some(iov, static_cast<int>(count), got);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(path, "read failed", errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    // The bytes just read leave the front of the buffers.
    for (auto left = static_cast<std::size_t>(r); left > 0;) {
      const std::size_t n = std::min(left, iov->iov_len);
      iov->iov_base = static_cast<unsigned char*>(iov->iov_base) + n;
      iov->iov_len -= n;
      left -= n;
      if (iov->iov_len == 0) {
        ++iov;
        --count;
      }
    }
  }
  return got;
}

}  // namespace

std::size_t readv_up_to(int fd, struct iovec* iov, std::size_t count, const std::string& path) {
  return fill_buffers(iov, count, path,
                      [fd](const struct iovec* v, int n, std::size_t) { return ::readv(fd, v, n); });
}

std::size_t preadv_up_to(int fd, struct iovec* iov, std::size_t count, int64_t offset,
                         const std::string& path) {
  return fill_buffers(iov, count, path, [fd, offset](const struct iovec* v, int n, std::size_t got) {
    return ::preadv(fd, v, n, static_cast<off_t>(offset + static_cast<int64_t>(got)));
  });
}

void write_all(int fd, const void* buf, std::size_t n, const std::string& path) {
  auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    std::size_t want = n - done < kMaxChunk ? n - done : kMaxChunk;
    ssize_t w = ::write(fd, p + done, want);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(path, "write failed", errno);
    }
    if (w == 0) throw IoError(path, "write failed: no progress");
    done += static_cast<std::size_t>(w);
  }
}

void pwrite_all(int fd, const void* buf, std::size_t n, int64_t offset, const std::string& path) {
  auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    std::size_t want = n - done < kMaxChunk ? n - done : kMaxChunk;
    ssize_t w = ::pwrite(fd, p + done, want, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(path, "write failed", errno);
    }
    if (w == 0) throw IoError(path, "write failed: no progress");
    done += static_cast<std::size_t>(w);
  }
}

void close_checked(UniqueFd& fd, const std::string& path) {
  if (!fd.is_open()) return;
  // The descriptor is gone after close() whatever it returns; never retry.
  if (::close(fd.release()) != 0) throw IoError::from_errno(path, "close failed", errno);
}

}  // namespace i2m
