// Writes a complete case directory for Input2ModelData: the control file, the
// date file, the input field file and the two standard-input lines.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/staged_file.h"
#include "grib2input/read/assemble.h"
#include "grib2input/read/window.h"

namespace i2m::grib {

// The length of the longest prefix of `s` of at most `n` bytes that does not
// end inside a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view s, std::size_t n);

// The control file: label, nx ny nz, gridtype 0, the corner points and
// increments in millidegrees (south-west first), then the levels bottom up,
// each written so that it reads back as exactly the same float.
std::string control_text(const std::string& label, const Cut& cut, const std::vector<float>& levels);

// The field of each record of the input field file in file order: topo,
// lsm, psfc, u, v, z by level, mslp, t, rh by level, q on the lowest nz − 5
// levels, five unused records, soil temperature 1+2 and 3+4, soil moisture
// 1+2 and 3+4.
std::vector<NodeId> record_sequence(const Assembled& a);

// Writes records of the input field file, big-endian framed records of nxy
// floats each, straight into their places, in any order, from any thread.
class RecordWriter {
 public:
  // Throws IoError when a record of nxy values cannot be framed.
  RecordWriter(int fd, std::string path, std::size_t nxy);
  // Writes the nxy values that `fill` puts, piece by piece (out, first,
  // count), as record `record`.
  void write(std::size_t record, const std::function<void(float*, std::size_t, std::size_t)>& fill) const;

 private:
  struct Piece;
  // Writes `p` and, while at it, every piece that others hand in meanwhile.
  void put(Piece& p) const;

  int fd_;
  std::string path_;
  std::size_t nxy_;
  // The file system writes into one file one call at a time: the pieces
  // wait their turn here, sleeping instead of spinning in the kernel.
  mutable std::mutex m_;
  mutable std::deque<Piece*> waiting_;
  mutable bool writing_ = false;
};

struct CaseFiles {
  std::string control, date, fields, stdin_lines;  // paths
  std::size_t records = 0;                         // in the input field file
};

// A case written whole beside its four names, put in place as a set: the
// names hold the earlier case, the new one, or a case without its control
// file, which no conversion can start from. Until put in place, destroying
// it removes the temporaries, and the directory if it made it.
class StagedCase {
 public:
  // Writes all four files beside their names in `dir`, creating it if
  // needed; `fill` writes every record of the input field file through the
  // writer it is given.
  StagedCase(const std::string& dir, const std::string& label, const std::string& valid_time, const Cut& cut,
             const Assembled& a, const std::function<void(const RecordWriter&)>& fill);
  const CaseFiles& files() const { return files_; }
  // Throws IoError as put_in_place does.
  void put_in_place();

 private:
  // The directories made for the case, removed again when the case does not
  // reach them, by the destructor or by the handler of a signal.
  struct MadeDirectory {
    explicit MadeDirectory(const std::string& dir);
    MadeDirectory(const MadeDirectory&) = delete;
    MadeDirectory& operator=(const MadeDirectory&) = delete;
    ~MadeDirectory();
    // Removes them unless kept, innermost first, each only if empty.
    void remove() noexcept;
    std::vector<std::string> paths;  // outermost first; none when the directory was there
    std::vector<int> slots;          // each path's, for the signal handler
    bool keep = false;
  };

  MadeDirectory dir_;  // first: gone last, after the temporaries
  CaseFiles files_;
  StagedFile fields_, date_, stdin_, control_;
};

}  // namespace i2m::grib
