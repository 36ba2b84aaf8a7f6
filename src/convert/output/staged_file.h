// An output file written under a temporary name beside its final name and
// renamed into place only once complete: a final name never shows a partial
// file, and an earlier file of that name stays as it was until then.
#pragma once

#include <string>

#include "common/fdio.h"

namespace i2m {

class StagedFile {
 public:
  StagedFile() = default;
  // Creates a temporary ".MULwrk.XXXXXX" in the directory of `final_name`,
  // exclusively: no symlink, hard link or FIFO at any name can redirect or
  // block it. Refuses a final name that is a directory. Throws IoError
  // naming `final_name`.
  explicit StagedFile(std::string final_name);
  StagedFile(StagedFile&& o) noexcept;
  StagedFile& operator=(StagedFile&& o) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary unless it has been put in place.
  ~StagedFile();

  int fd() const { return fd_.get(); }
  // The final name: what every message shows.
  const std::string& name() const { return final_; }
  bool pending() const { return slot_ >= 0; }

  // Flushes the data to disk, gives the file the mode a plain create would
  // (0666 less the umask) and closes it.
  void finish();
  // Renames the finished temporary to the final name, replacing whatever is
  // there (a symlink itself, not its target). Call under a SignalBlock.
  void put_in_place();

 private:
  void discard() noexcept;

  std::string final_;
  std::string temp_;
  UniqueFd fd_;
  int slot_ = -1;  // of the temporary's record for the signal handler
};

// Makes the renames in the directory of `name` durable.
void sync_directory_of(const std::string& name);

}  // namespace i2m
