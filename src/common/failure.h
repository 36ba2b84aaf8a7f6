// The ways a run can end early. Stages throw; only each program's entry turns
// these into a message and its exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace i2m {

// A fault of one file. what() names the file and the fault, one line, with
// every control character shown as \xHH.
class FileFault : public std::runtime_error {
 protected:
  FileFault(std::string_view file, std::string_view fault);
};

// A file cannot be opened, read, written or closed.
class IoError : public FileFault {
 public:
  IoError(std::string_view file, std::string_view fault);
  // As above, followed by the system's reason for `err` (an errno value).
  static IoError from_errno(std::string_view file, std::string_view fault, int err);
};

// A file can be read but does not hold what it must: a value that is not a
// number, a value out of range, a file that ends before its data.
class ContentError : public FileFault {
 public:
  ContentError(std::string_view file, std::string_view fault);
};

// A command line that cannot be used as given, or a request that cannot be
// carried out.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<file>: <fault>" as one line, control characters shown as \xHH: the
// text of a FileFault, and of a warning.
std::string file_fault(std::string_view file, std::string_view fault);

// `text`, a name or a value from outside, with its control characters shown
// as \xHH, for a line of its own.
std::string printable(std::string_view text);

// A grid whose fields hold too many values for their sizes in bytes to be
// counted.
class OverflowError : public std::runtime_error {
 public:
  OverflowError();
};

// The memory for the work arrays cannot be had.
class MemoryError : public std::runtime_error {
 public:
  explicit MemoryError(std::string_view detail);
};

// A fatal data condition. The stage has already written its message line to
// the console; the run produced no output file. what() names the field and
// the level, for the line on standard error.
class DataStop : public std::runtime_error {
 public:
  explicit DataStop(std::string_view detail);
};

inline constexpr const char* kOverflowMessage =
    "Integer overflow when calculating the amount of memory to allocate";
inline constexpr const char* kMemoryMessage = "Allocation would exceed memory limit";

}  // namespace i2m
