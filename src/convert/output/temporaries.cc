#include "convert/output/temporaries.h"

#include <cassert>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "common/failure.h"

namespace i2m {

namespace {

// The work file and the grid description file, with room to spare. Fixed
// storage: the handler may touch nothing that allocates.
constexpr int kMaxTemporaries = 4;
constexpr std::size_t kPathMax = 4096;
char g_path[kMaxTemporaries][kPathMax];
volatile sig_atomic_t g_used[kMaxTemporaries];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void remove_temporaries(int sig) {
  for (int i = 0; i < kMaxTemporaries; ++i)
    if (g_used[i]) ::unlink(g_path[i]);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Delivered when the handler returns and the signal is unblocked: the
  // process ends by the signal, with the status the caller expects of it.
  ::raise(sig);
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = remove_temporaries;
  sa.sa_mask = cleanup_signals();  // one cleanup at a time
  for (int s : kSignals) {
    struct sigaction old;
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &sa, nullptr);
  }
}

SignalBlock::SignalBlock() {
  const sigset_t set = cleanup_signals();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

int record_temporary(const char* path) {
  const std::size_t n = std::strlen(path);
  if (n >= kPathMax) throw IoError(path, "cannot create: name of the temporary file too long");
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_path[i], path, n + 1);
    g_used[i] = 1;
    return i;
  }
  throw IoError(path, "cannot create: too many temporary files");
}

void forget_temporary(int slot) {
  assert(slot >= 0 && slot < kMaxTemporaries && g_used[slot]);
  g_used[slot] = 0;
}

}  // namespace i2m
