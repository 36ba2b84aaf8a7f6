#include "support/run_binary.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace i2m::testing {

RunResult run_binary(const std::string& program, const std::string& stdin_text,
                     const std::vector<std::string>& args) {
  // Files rather than pipes: no deadlock however much the child writes.
  char in_name[] = "/tmp/i2m-run-in-XXXXXX";
  char out_name[] = "/tmp/i2m-run-out-XXXXXX";
  char err_name[] = "/tmp/i2m-run-err-XXXXXX";
  int in = mkstemp(in_name), out = mkstemp(out_name), err = mkstemp(err_name);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("mkstemp failed");
  if (write(in, stdin_text.data(), stdin_text.size()) != static_cast<ssize_t>(stdin_text.size()))
    throw std::runtime_error("cannot write child input");
  lseek(in, 0, SEEK_SET);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in, 0);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, err, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0) {
  }
  close(in);
  close(out);
  close(err);

  RunResult r;
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) r.signal = WTERMSIG(ws);
  r.out = read_file(out_name);
  r.err = read_file(err_name);
  unlink(in_name);
  unlink(out_name);
  unlink(err_name);
  return r;
}

const std::string& converter_path() {
  static const std::string path = I2M_CONVERTER;
  return path;
}

}  // namespace i2m::testing
