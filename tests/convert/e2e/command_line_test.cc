// The converter's command line and its standard input as a terminal, seen
// from outside.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "format/chain_names.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::converter_path;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::write_file;

const char* kControl = "Tiny case\n4 3 2\n0\n10000\n-20000\n12000\n-17000\n1000\n1000\n1000\n850\n";

TEST(CommandLine, HelpVersionAndRefusalsConvertNothing) {
  ScopedTempDir dir;
  write_file(kControlFileName, kControl);
  write_file(kDateFileName, "2024010112\n");
  for (const char* arg : {"-h", "--help", "--version", "anl.bin"}) {
    auto r = run_binary(converter_path(), "anl.bin\nx\n", {arg});
    EXPECT_EQ(r.status, arg[0] == '-' ? 0 : 2) << arg;
    EXPECT_EQ(r.out.find("using hardwired stuff"), std::string::npos) << arg << ": the conversion ran";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2) << "files were written";
}

// Standard input on a pseudo-terminal: one line on standard error says what
// the program waits for, then it reads the lines typed as usual.
TEST(CommandLine, TerminalInputIsAnnounced) {
  ScopedTempDir dir;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const std::string program = converter_path();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int tty = open(slave.c_str(), O_RDWR);
    int null = open("/dev/null", O_WRONLY);
    if (tty < 0 || null < 0 || dup2(tty, 0) < 0 || dup2(null, 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(127);
    close(err_pipe[0]);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  const char typed[] = "anl.bin\nx\n";
  ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  std::string err;
  char buf[512];
  for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(master);
  // No control file here: the lines were read and the run ends in step 1.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(
      err.starts_with("Input2ModelData: reading two lines from standard input: the input field "
                      "file's name, then a line that is not used\n"))
      << err;
  EXPECT_NE(err.find("InputModelInf.txt"), std::string::npos) << err;
}

}  // namespace
}  // namespace i2m
