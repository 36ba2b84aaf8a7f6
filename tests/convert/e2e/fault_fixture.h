// What every failed run is checked for: one report line on standard error,
// its input files as they were, and no output it did not get to.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "format/chain_names.h"
#include "support/run_binary.h"

namespace i2m::testing {

// The files a case is made of, in the working directory.
inline const std::vector<std::string> kCaseFiles = {kControlFileName, kDateFileName, "anl.bin"};

// The bytes of files as they were when taken, to compare after a run.
class Snapshot {
 public:
  explicit Snapshot(const std::vector<std::string>& paths = kCaseFiles);
  void expect_unchanged() const;

 private:
  std::vector<std::pair<std::string, std::string>> files_;
};

// Standard error of a run that failed with `message`.
std::string report(const std::string& message);

// Both output files of `stem` hold this text, as if an earlier run left them.
inline constexpr const char* kEarlier = "earlier run's output";
void plant_earlier_outputs(const std::string& stem);
void expect_earlier_outputs(const std::string& stem);
void expect_no_outputs(const std::string& stem);

// Only the case's own files and `also` are in the working directory: no
// temporary was left behind.
void expect_only_case_files(const std::vector<std::string>& also = {});

// A run of the converter with the fault shim preloaded; `fault` holds the
// shim's settings as NAME=value (see support/fault_shim.cc), `wrapper` a
// command that runs the converter (nohup, say).
RunResult run_with_fault(const std::string& stdin_text, const std::vector<std::string>& fault,
                         const std::vector<std::string>& wrapper = {});

// The last line of the console output, line feed included.
std::string last_line(const std::string& out);

}  // namespace i2m::testing
