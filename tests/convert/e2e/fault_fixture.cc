#include "convert/e2e/fault_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "format/chain_names.h"
#include "support/temp_dir.h"

namespace i2m::testing {

Snapshot::Snapshot(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) files_.emplace_back(p, read_file(p));
}

void Snapshot::expect_unchanged() const {
  for (const auto& [path, bytes] : files_) {
    ASSERT_TRUE(file_exists(path)) << path << " is gone";
    EXPECT_TRUE(read_file(path) == bytes) << path << " has changed";
  }
}

std::string report(const std::string& message) { return "Input2ModelData: " + message + "\n"; }

void plant_earlier_outputs(const std::string& stem) {
  write_file(stem + ".MULwrk", kEarlier);
  write_file(stem + ".MULwrk.gdsinfo", kEarlier);
}

void expect_earlier_outputs(const std::string& stem) {
  for (const std::string& f : {stem + ".MULwrk", stem + ".MULwrk.gdsinfo"}) {
    ASSERT_TRUE(file_exists(f)) << f;
    EXPECT_EQ(read_file(f), kEarlier) << f;
  }
}

void expect_no_outputs(const std::string& stem) {
  EXPECT_FALSE(file_exists(stem + ".MULwrk"));
  EXPECT_FALSE(file_exists(stem + ".MULwrk.gdsinfo"));
}

void expect_only_case_files(const std::vector<std::string>& also) {
  std::set<std::string> want(kCaseFiles.begin(), kCaseFiles.end());
  want.insert(kStandardInputFileName);
  want.insert(also.begin(), also.end());
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(".")) left.insert(e.path().filename());
  EXPECT_EQ(left, want);
}

RunResult run_with_fault(const std::string& stdin_text, const std::vector<std::string>& fault,
                         const std::vector<std::string>& wrapper) {
  // A sanitized converter would refuse a library loaded ahead of its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> args = {std::string("LD_PRELOAD=") + I2M_FAULT_SHIM,
                                   std::string("ASAN_OPTIONS=") +
                                       (asan != nullptr ? std::string(asan) + ":" : "") +
                                       "verify_asan_link_order=0"};
  args.insert(args.end(), fault.begin(), fault.end());
  args.insert(args.end(), wrapper.begin(), wrapper.end());
  args.push_back(converter_path());
  return run_binary("/usr/bin/env", stdin_text, args);
}

std::string last_line(const std::string& out) {
  if (out.empty()) return out;
  const std::size_t nl = out.rfind('\n', out.size() - 2);
  return nl == std::string::npos ? out : out.substr(nl + 1);
}

}  // namespace i2m::testing
