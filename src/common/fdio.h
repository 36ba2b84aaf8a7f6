// POSIX file descriptors with checked, restarted reads and writes. Every
// failure throws IoError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/uio.h>

namespace i2m {

// Owns a file descriptor; closes it (unchecked) if still open on destruction.
// Use close_checked() where a failed close must end the run.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Creates `path` or truncates an existing file, for writing.
UniqueFd open_for_writing(const std::string& path);

// Reads until n bytes have arrived or the file ends; returns the count read.
std::size_t read_up_to(int fd, void* buf, std::size_t n, const std::string& path);

// Reads until the `count` buffers (at most IOV_MAX) are full or the file
// ends; returns the count read. Uses up `iov` on the way.
std::size_t readv_up_to(int fd, struct iovec* iov, std::size_t count, const std::string& path);

// As readv_up_to, from byte `offset` of the file, leaving its offset alone.
std::size_t preadv_up_to(int fd, struct iovec* iov, std::size_t count, int64_t offset,
                         const std::string& path);

// Writes all n bytes.
void write_all(int fd, const void* buf, std::size_t n, const std::string& path);

// Writes all n bytes at byte `offset` of the file, leaving its offset alone.
void pwrite_all(int fd, const void* buf, std::size_t n, int64_t offset, const std::string& path);

// Closes the descriptor, reporting a failed close.
void close_checked(UniqueFd& fd, const std::string& path);

}  // namespace i2m
