#include "common/staged_file.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/failure.h"
#include "common/temporaries.h"

namespace i2m {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A name taken this many times over is someone's doing, not chance.
constexpr int kAttempts = 100;

std::string directory_of(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string random_suffix() {
  static std::minstd_rand gen(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string s(6, ' ');
  for (char& c : s) c = kAlphabet[pick(gen)];
  return s;
}

// O_EXCL: whatever stands at the name, even a dangling symlink, makes the
// open fail rather than be followed or reused. The mode is a plain create's,
// umask and default ACL included.
int create_exclusive(std::string& temp, const std::string& prefix) {
  for (int n = 0; n < kAttempts; ++n) {
    temp = prefix + random_suffix();
    int fd;
    do fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_directory(const std::string& dir) {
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

}  // namespace

StagedFile::StagedFile(std::string final_name, std::string_view tag) : final_(std::move(final_name)) {
  if (final_.find('\0') != std::string::npos) throw IoError(final_, "file name holds a NUL character");
  // A directory would only be found at the rename, after all the writing.
  struct stat st;
  if (::lstat(final_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw IoError::from_errno(final_, "cannot open for writing", EISDIR);
  // Built by appending: g++ 12 misreports a prepended literal here.
  std::string prefix = directory_of(final_);
  prefix += '.';
  prefix += tag;
  prefix += '.';
  std::string temp;
  SignalBlock block;
  const int fd = create_exclusive(temp, prefix);
  if (fd < 0) throw IoError::from_errno(final_, "cannot open for writing", errno);
  fd_ = UniqueFd(fd);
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
  close_checked(fd_, final_);
}

void put_in_place(const std::vector<StagedFile*>& set) {
  if (set.empty()) return;
  for (StagedFile* f : set) {
    assert(f->pending());
    if (f->fd_.is_open()) f->finish();
  }
  {
    SignalBlock block;
    const StagedFile& key = *set.back();
    // The slow step when the earlier key is large: its blocks are freed here,
    // while no name shows a mismatch.
    if (::unlink(key.final_.c_str()) != 0 && errno != ENOENT)
      throw IoError::from_errno(key.final_, "cannot put the finished file in place", errno);
    end_signal_cleanup();
    for (StagedFile* f : set) {
      if (::rename(f->temp_.c_str(), f->final_.c_str()) != 0)
        throw IoError::from_errno(f->final_, "cannot put the finished file in place", errno);
      forget_temporary(f->slot_);
      f->slot_ = -1;
    }
  }
  std::vector<std::string> dirs;
  for (const StagedFile* f : set) {
    std::string dir = directory_of(f->final_);
    if (dir.empty()) dir.push_back('.');
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  }
  for (const std::string& dir : dirs) sync_directory(dir);
}

}  // namespace i2m
