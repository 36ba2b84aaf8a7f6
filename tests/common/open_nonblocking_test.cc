#include "common/open_nonblocking.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/failure.h"
#include "support/temp_dir.h"
#include "support/throw_message.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

// Takes nothing but a regular file and names the kind it refuses.
std::string regular_only(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  return S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISDIR(st.st_mode) ? "a directory" : "something else";
}

std::string anything(const struct stat&) { return ""; }

// A socket bound at `path`, which stays after the descriptor is closed.
void make_socket(const char* path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  ::close(s);
}

// The kinds a name can hold, each refused by what the program says of it and
// never waited on: a FIFO without a writer opens at once. A socket cannot be
// opened; it is refused by its kind only when the name is looked at first.
TEST(OpenNonblocking, KeepsOnlyWhatTheProgramTakes) {
  ScopedTempDir dir;
  write_file("file", "bytes");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::filesystem::create_directory("dir");
  make_socket("sock");
  const struct {
    const char* path;
    bool look_before_open;
    std::string says;
  } cases[] = {
      {"fifo", false, "fifo: a FIFO"},
      {"dir", false, "dir: a directory"},
      {"/dev/null", false, "/dev/null: something else"},
      {"sock", false, "sock: cannot open for reading: No such device or address"},
      {"sock", true, "sock: something else"},
      {"fifo", true, "fifo: a FIFO"},
      {"none", true, "none: cannot open for reading: No such file or directory"},
      {"none", false, "none: cannot open for reading: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + std::string(c.look_before_open ? ", looked at first" : ""));
    const InputKinds kinds{.refusal = regular_only, .look_before_open = c.look_before_open};
    EXPECT_THROW_MSG(open_nonblocking(c.path, kinds), IoError, c.says);
  }
  for (bool look : {false, true}) {
    OpenedInput in = open_nonblocking("file", {.refusal = regular_only, .look_before_open = look});
    EXPECT_TRUE(in.fd.is_open());
    EXPECT_EQ(in.status.st_size, 5);
  }
  EXPECT_THROW_MSG(open_nonblocking(std::string("file\0x", 6), {.refusal = anything}), IoError,
                   "file\\x00x: file name holds a NUL character");
}

// Only a FIFO's reader must wait for data itself; every other descriptor
// blocks as a plain open's would.
TEST(OpenNonblocking, OnlyAFifoStaysNonBlocking) {
  ScopedTempDir dir;
  write_file("file", "");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  std::filesystem::create_directory("dir");
  for (const char* path : {"file", "fifo", "dir", "/dev/null"}) {
    SCOPED_TRACE(path);
    OpenedInput in = open_nonblocking(path, {.refusal = anything});
    const int flags = ::fcntl(in.fd.get(), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ((flags & O_NONBLOCK) != 0, std::string(path) == "fifo");
  }
}

}  // namespace
}  // namespace i2m
