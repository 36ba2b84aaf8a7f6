// The ways a run can end early. Stages throw; only the program entry turns
// these into a message and an exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace i2m {

// A file cannot be opened, read or written, or its content cannot be read as
// what it must hold. Exit status 2. what() names the file and the fault, one
// line, with every control character shown as \xHH.
class IoError : public std::runtime_error {
 public:
  IoError(std::string_view file, std::string_view fault);
  // As above, followed by the system's reason for `err` (an errno value).
  static IoError from_errno(std::string_view file, std::string_view fault, int err);
};

// "<file>: <fault>" as one line, control characters shown as \xHH: the
// text of an IoError, and of a warning.
std::string file_fault(std::string_view file, std::string_view fault);

// The byte size of a work array cannot be represented. Exit status 2.
class OverflowError : public std::runtime_error {
 public:
  OverflowError();
};

// The memory for the work arrays cannot be had. Exit status 1.
class MemoryError : public std::runtime_error {
 public:
  explicit MemoryError(std::string_view detail);
};

// A fatal data condition. The stage has already written its message line to
// the console; the run produced no output file. Exit status 3. what() names
// the field and the level, for the line on standard error.
class DataStop : public std::runtime_error {
 public:
  explicit DataStop(std::string_view detail);
};

inline constexpr int kExitComplete = 0;
inline constexpr int kExitMemory = 1;
inline constexpr int kExitIo = 2;
inline constexpr int kExitDataStop = 3;

inline constexpr const char* kOverflowMessage =
    "Integer overflow when calculating the amount of memory to allocate";
inline constexpr const char* kMemoryMessage = "Allocation would exceed memory limit";

}  // namespace i2m
