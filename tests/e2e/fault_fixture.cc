#include "e2e/fault_fixture.h"

#include <gtest/gtest.h>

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

std::string last_line(const std::string& out) {
  if (out.empty()) return out;
  const std::size_t nl = out.rfind('\n', out.size() - 2);
  return nl == std::string::npos ? out : out.substr(nl + 1);
}

}  // namespace i2m::testing
