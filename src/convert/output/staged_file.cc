#include "convert/output/staged_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/failure.h"
#include "convert/output/temporaries.h"

namespace i2m {

namespace {

// Short, so that the temporary fits wherever the final name does.
constexpr const char* kTemporaryPattern = ".MULwrk.XXXXXX";

std::string directory_of(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

mode_t create_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

StagedFile::StagedFile(std::string final_name) : final_(std::move(final_name)) {
  if (final_.find('\0') != std::string::npos) throw IoError(final_, "file name holds a NUL character");
  // A directory would only be found at the rename, after all the writing.
  struct stat st;
  if (::lstat(final_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw IoError::from_errno(final_, "cannot open for writing", EISDIR);
  std::string temp = directory_of(final_) + kTemporaryPattern;
  SignalBlock block;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw IoError::from_errno(final_, "cannot open for writing", errno);
  fd_ = UniqueFd(fd);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  temp_ = std::move(temp);
  try {
    slot_ = record_temporary(temp_.c_str());
  } catch (...) {
    ::unlink(temp_.c_str());
    throw;
  }
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : final_(std::move(o.final_)),
      temp_(std::move(o.temp_)),
      fd_(std::move(o.fd_)),
      slot_(std::exchange(o.slot_, -1)) {}

StagedFile& StagedFile::operator=(StagedFile&& o) noexcept {
  if (this != &o) {
    discard();
    final_ = std::move(o.final_);
    temp_ = std::move(o.temp_);
    fd_ = std::move(o.fd_);
    slot_ = std::exchange(o.slot_, -1);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
  if (slot_ < 0) return;
  SignalBlock block;
  ::unlink(temp_.c_str());
  forget_temporary(slot_);
  slot_ = -1;
}

void StagedFile::finish() {
  if (::fsync(fd_.get()) != 0) throw IoError::from_errno(final_, "write failed (flush to disk)", errno);
  if (::fchmod(fd_.get(), create_mode()) != 0)
    throw IoError::from_errno(final_, "cannot set the file mode", errno);
  close_checked(fd_, final_);
}

void StagedFile::put_in_place() {
  if (::rename(temp_.c_str(), final_.c_str()) != 0)
    throw IoError::from_errno(final_, "cannot put the finished file in place", errno);
  forget_temporary(slot_);
  slot_ = -1;
}

void sync_directory_of(const std::string& name) {
  const std::string dir = directory_of(name).empty() ? std::string(".") : directory_of(name);
  int fd;
  do fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError::from_errno(dir, "cannot open the directory to flush it", errno);
  UniqueFd owned(fd);
  // Some file systems cannot flush a directory (EINVAL); their renames are
  // as durable as they get.
  if (::fsync(fd) != 0 && errno != EINVAL)
    throw IoError::from_errno(dir, "flush of the directory failed (the outputs are in place)", errno);
}

}  // namespace i2m
