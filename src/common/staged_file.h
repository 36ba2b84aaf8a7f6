// Output files written under temporary names beside their final names and
// put in place together only once all are complete: a final name never
// shows a partial file, and readers never find files of two runs side by
// side. Use:
//
//   install_signal_cleanup();                  // once, at the program's start
//   StagedFile data(data_name, "tag"), index(index_name, "tag");
//   write_all(data.fd(), ...);                 // and index.fd()
//   put_in_place({&index, &data});             // data last: the set's key
//
// A program that ends early, by an exception or by SIGINT, SIGTERM or
// SIGHUP, removes its temporaries and leaves the earlier files as they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/fdio.h"

namespace i2m {

class StagedFile {
 public:
  StagedFile() = default;
  // Creates a temporary ".<tag>.XXXXXX" in the directory of `final_name`
  // (six random characters; a short tag, so that the temporary fits wherever
  // the final name does), exclusively: no symlink, hard link or FIFO at any
  // name can redirect or block it. Refuses a final name that is a directory.
  // Throws IoError naming `final_name`.
  StagedFile(std::string final_name, std::string_view tag);
  StagedFile(StagedFile&& o) noexcept;
  StagedFile& operator=(StagedFile&& o) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary unless it has been put in place.
  ~StagedFile();

  int fd() const { return fd_.get(); }
  // The final name: what every message shows.
  const std::string& name() const { return final_; }
  // Created and not yet in place.
  bool pending() const { return slot_ >= 0; }

  // Flushes the data to disk and closes the file; put_in_place does it for
  // a file still open.
  void finish();

 private:
  friend void put_in_place(const std::vector<StagedFile*>& set);
  void discard() noexcept;

  std::string final_;
  std::string temp_;
  UniqueFd fd_;
  int slot_ = -1;  // of the temporary's record for the signal handler
};

// Puts the files of `set` (each pending) in place. The last one is the set's
// key, the file without which readers take the set as incomplete: its
// earlier file leaves its name first, then each file is renamed over its
// final name in the order given, the key last, and the directories are
// flushed. So at any moment the names hold the earlier set, the new set, or
// a set without its key; a failure part way leaves the same.
//
// The signals wait until the renames are over. From the moment the earlier
// key is gone they no longer end the program (see end_signal_cleanup), so
// that an end by a signal means that the earlier set is as it was. Anything
// that may block, console output above all, is best done before.
//
// Throws IoError naming the file whose earlier version cannot leave or that
// cannot take its name, or the directory that cannot be flushed (the files
// are in place then).
void put_in_place(const std::vector<StagedFile*>& set);

}  // namespace i2m
