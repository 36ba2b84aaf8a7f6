#include "common/temporaries.h"

#include <cassert>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

#include "common/failure.h"

namespace i2m {

namespace {

// The files of a case or a pair of outputs, with room to spare. Fixed
// storage: the handler may touch nothing that allocates.
constexpr int kMaxTemporaries = 16;
constexpr std::size_t kPathMax = 4096;
char g_path[kMaxTemporaries][kPathMax];
volatile sig_atomic_t g_used[kMaxTemporaries];
volatile sig_atomic_t g_directory[kMaxTemporaries];  // the slot holds a directory to remove last

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
bool g_handled[std::size(kSignals)];  // which of them the handler took over

sigset_t cleanup_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

// Only async-signal-safe calls: unlink, rmdir, sigaction, raise.
extern "C" void remove_temporaries(int sig) {
  for (int i = 0; i < kMaxTemporaries; ++i)
    if (g_used[i] && !g_directory[i]) ::unlink(g_path[i]);
  // The deepest directory was recorded last.
  for (int i = kMaxTemporaries; i-- > 0;)
    if (g_used[i] && g_directory[i]) ::rmdir(g_path[i]);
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
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction old;
    if (::sigaction(kSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    g_handled[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

void end_signal_cleanup() {
  struct sigaction ign;
  std::memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  // Ignoring a pending signal discards it.
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (g_handled[i]) ::sigaction(kSignals[i], &ign, nullptr);
}

SignalBlock::SignalBlock() {
  const sigset_t set = cleanup_signals();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

namespace {

int record(const char* path, bool directory) {
  const std::size_t n = std::strlen(path);
  if (n >= kPathMax) throw IoError(path, "cannot create: name of the temporary file too long");
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_path[i], path, n + 1);
    g_directory[i] = directory;
    g_used[i] = 1;
    return i;
  }
  throw IoError(path, "cannot create: too many temporary files");
}

}  // namespace

int record_temporary(const char* path) { return record(path, false); }

int record_temporary_directory(const char* path) { return record(path, true); }

void forget_temporary(int slot) {
  assert(slot >= 0 && slot < kMaxTemporaries && g_used[slot]);
  g_used[slot] = 0;
}

}  // namespace i2m
