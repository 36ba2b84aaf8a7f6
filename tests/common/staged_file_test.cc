#include "common/staged_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

#include "common/failure.h"
#include "common/fdio.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;

namespace fs = std::filesystem;

// Every name in the tree under the working directory, folders included.
std::set<std::string> names_left() {
  std::set<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(".")) left.insert(e.path().lexically_relative("."));
  return left;
}

StagedFile written(const std::string& name, const std::string& text) {
  StagedFile f(name, "set");
  write_all(f.fd(), text.data(), text.size(), name);
  return f;
}

// A set of three over two folders replaces the earlier files; until then
// each is a temporary ".set.XXXXXX" beside its final name.
TEST(StagedFile, SetOfThreeReplacesTheEarlierSet) {
  ScopedTempDir dir;
  fs::create_directory("sub");
  for (const char* f : {"a.txt", "sub/b.bin", "key.txt"}) write_file(f, "earlier");
  const mode_t saved = umask(027);
  StagedFile a = written("a.txt", "new a");
  StagedFile b = written("sub/b.bin", "new b");
  StagedFile key = written("key.txt", "new key");
  umask(saved);
  std::size_t beside = 0;
  for (const std::string& n : names_left()) beside += n.starts_with(".set.") || n.starts_with("sub/.set.");
  EXPECT_EQ(beside, 3u);
  EXPECT_EQ(read_file("key.txt"), "earlier");
  b.finish();  // a file may be finished early; the others are at the renames
  put_in_place({&a, &b, &key});
  EXPECT_FALSE(a.pending() || b.pending() || key.pending());
  EXPECT_EQ(read_file("a.txt"), "new a");
  EXPECT_EQ(read_file("sub/b.bin"), "new b");
  EXPECT_EQ(read_file("key.txt"), "new key");
  EXPECT_EQ(fs::status("sub/b.bin").permissions(), fs::perms(0640));
  EXPECT_EQ(names_left(), (std::set<std::string>{"a.txt", "sub", "sub/b.bin", "key.txt"}));
}

// A file that cannot take its name stops the set there: the key's earlier
// file has gone, the files before it are in place, the rest stay earlier,
// and no temporary is left.
TEST(StagedFile, FailurePartWayLeavesASetWithoutItsKey) {
  ScopedTempDir dir;
  for (const char* f : {"a.txt", "key.txt"}) write_file(f, "earlier");
  StagedFile a = written("a.txt", "new a");
  StagedFile blocked = written("b.txt", "new b");
  StagedFile key = written("key.txt", "new key");
  fs::create_directory("b.txt");  // after the temporary: a file cannot be renamed over it
  try {
    put_in_place({&a, &blocked, &key});
    FAIL() << "renamed over a folder";
  } catch (const IoError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("b.txt: cannot put the finished file in place: "))
        << e.what();
  }
  EXPECT_EQ(read_file("a.txt"), "new a");
  EXPECT_FALSE(fs::exists("key.txt"));
  a = StagedFile();
  blocked = StagedFile();
  key = StagedFile();
  EXPECT_EQ(names_left(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// A file never put in place takes its temporary with it, and creating one
// refuses a final name that is a folder.
TEST(StagedFile, DroppedOrRefusedLeavesNothing) {
  ScopedTempDir dir;
  { StagedFile dropped = written("out.txt", "text"); }
  fs::create_directory("folder");
  EXPECT_THROW(StagedFile("folder", "set"), IoError);
  EXPECT_EQ(names_left(), (std::set<std::string>{"folder"}));
}

}  // namespace
}  // namespace i2m
