#include "grib2input/decode/decoder_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/failure.h"
#include "common/fdio.h"
#include "grib2input/errors.h"
#include "grib2input/read/grib_source.h"

namespace i2m::grib {

namespace {

// Some corrupt headers send the decoder into an endless loop; one message
// takes well under a second even on a global 0.25 degree grid.
constexpr int kStuckSeconds = 60;

// The other ends of a child: its error is in its report, or it could send
// none.
constexpr int kReported = 2;
constexpr int kNoReport = 3;
// It asked for more memory than the machine has.
constexpr int kAskedTooMuch = 5;

// ecCodes allocates a message's buffers anew for every message; kept below
// this size they come from the heap again instead of fresh pages each time.
constexpr int kReuseBelow = 64 << 20;

[[noreturn]] void run_child(pid_t parent, int out, const ChildWork& work) {
  // A parent ended by a signal takes its decoder with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kNoReport);
  exit_when_allocation_fails(kChildNoMemory, kAskedTooMuch);
  ::mallopt(M_MMAP_THRESHOLD, kReuseBelow);
  ::mallopt(M_TRIM_THRESHOLD, 2 * kReuseBelow);
  // One heap for every thread, so that what one frees another reuses.
  ::mallopt(M_ARENA_MAX, 1);
  // A crashing decoder prints assertion and allocator texts; the parent
  // reports the crash in one line of its own.
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  FrameWriter w(out);
  int status = 0;
  try {
    work(w);
    w.tag(kDone);
  } catch (const std::bad_alloc&) {
    status = kChildNoMemory;
  } catch (const std::length_error&) {
    status = kChildNoMemory;
  } catch (const std::exception& e) {
    status = kReported;
    try {
      w.tag(kError).text(e.what());
    } catch (...) {
      status = kNoReport;
    }
  }
  if (status == kChildNoMemory) {
    try {
      w.tag(kNoMemory);
    } catch (...) {
      status = kNoReport;
    }
  }
  ::_exit(status);
}

// A forked child that is killed and reaped unless waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

std::string how_it_ended(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == kAskedTooMuch) return "asked for more memory than there is";
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    return "was killed by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// One child at work and what its report has said so far.
class Running {
 public:
  Running(const std::vector<std::string>& paths, const ChildWork& work) : paths_(paths) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
      throw IoError::from_errno(paths.front(), "cannot start its decoder", errno);
    UniqueFd from_child(ends[0]), to_parent(ends[1]);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) throw IoError::from_errno(paths.front(), "cannot start its decoder", errno);
    if (pid == 0) {
      from_child = UniqueFd();
      run_child(parent, to_parent.get(), work);
    }
    child_ = std::make_unique<Child>(pid);
    from_child_ = std::move(from_child);
    heard_ = std::chrono::steady_clock::now();
  }

  int fd() const { return from_child_.get(); }
  std::chrono::steady_clock::time_point deadline() const {
    return heard_ + std::chrono::seconds(kStuckSeconds);
  }

  // The fault of a child that has sent nothing for too long.
  std::exception_ptr stalled() {
    return std::make_exception_ptr(
        broken("the decoder made no progress in " + std::to_string(kStuckSeconds) + " s"));
  }

  // Reads and handles the frame that has come; true once the child has
  // ended, with its fault, if any, in `fault`.
  bool step(const FrameHandler& handle, std::exception_ptr& fault) {
    heard_ = std::chrono::steady_clock::now();
    FrameReader r(fd());
    char tag = 0;
    bool ok = r.value(tag);
    if (ok && tag == kMessage) {
      uint64_t f = 0, n = 0;
      ok = r.value(f) && r.value(n) && f < paths_.size();
      if (ok) file_ = f, number_ = n;
    } else if (ok && tag == kError) {
      std::string text;
      ok = r.text(text);
      if (ok) {
        child_->wait();
        fault = std::make_exception_ptr(InputError(text));
        return true;
      }
    } else if (ok && tag == kNoMemory) {
      child_->wait();
      fault = std::make_exception_ptr(no_memory());
      return true;
    } else if (ok && tag == kDone) {
      int status = child_->wait();
      if (out_of_memory(status))
        fault = std::make_exception_ptr(no_memory());
      else if (status != 0)
        fault = std::make_exception_ptr(broken("its decoder " + how_it_ended(status) + " after reading it"));
      return true;
    } else if (ok) {
      ok = handle(static_cast<Tag>(tag), r);
    }
    if (ok) return false;
    int status = child_->wait();
    if (out_of_memory(status))
      fault = std::make_exception_ptr(no_memory());
    else
      fault = std::make_exception_ptr(
          broken("decoding stopped: the decoder " +
                 (status == 0 ? std::string("sent an incomplete report") : how_it_ended(status))));
    return true;
  }

 private:
  std::string where() const {
    return paths_[file_] + ": " +
           (number_ == 0 ? "after its last message" : "message " + std::to_string(number_));
  }
  InputError broken(const std::string& why) const {
    return InputError(where() + ": " + why + "; the file is probably corrupt");
  }
  static bool out_of_memory(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kChildNoMemory; }
  MemoryError no_memory() const { return MemoryError(number_ == 0 ? paths_[file_] : where()); }

  const std::vector<std::string>& paths_;
  UniqueFd from_child_;
  std::unique_ptr<Child> child_;  // after the pipe's end, so that it is killed before that closes
  uint64_t file_ = 0, number_ = 0;
  std::chrono::steady_clock::time_point heard_;
};

}  // namespace

void decode_in_children(const std::vector<std::string>& paths, const std::vector<ChildWork>& works,
                        const std::function<bool(std::size_t child, Tag tag, FrameReader& r)>& handle,
                        const std::function<void(std::size_t child, std::exception_ptr fault)>& ended) {
  std::vector<std::unique_ptr<Running>> running;
  for (const ChildWork& work : works) running.push_back(std::make_unique<Running>(paths, work));
  auto stop_after = [&](std::size_t i) {
    for (std::size_t j = i + 1; j < running.size(); ++j) running[j].reset();
  };
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    auto deadline = std::chrono::steady_clock::time_point::max();
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (!running[i]) continue;
      fds.push_back({running[i]->fd(), POLLIN, 0});
      which.push_back(i);
      deadline = std::min(deadline, running[i]->deadline());
    }
    if (fds.empty()) return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(wait.count(), 0)));
    if (n < 0 && errno != EINTR)
      throw IoError::from_errno("decoder pipe", "cannot wait for the decoder", errno);
    auto now = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < fds.size(); ++k) {
      std::size_t i = which[k];
      if (!running[i]) continue;  // stopped by a fault before it
      std::exception_ptr fault;
      bool done = false;
      if (n > 0 && fds[k].revents != 0)
        done = running[i]->step([&](Tag tag, FrameReader& r) { return handle(i, tag, r); }, fault);
      else if (now >= running[i]->deadline())
        fault = running[i]->stalled(), done = true;
      if (!done) continue;
      running[i].reset();
      if (fault) stop_after(i);
      ended(i, fault);
    }
  }
}

void decode_in_child(const std::vector<std::string>& paths, const ChildWork& work,
                     const FrameHandler& handle) {
  decode_in_children(
      paths, {work}, [&](std::size_t, Tag tag, FrameReader& r) { return handle(tag, r); },
      [](std::size_t, std::exception_ptr fault) {
        if (fault) std::rethrow_exception(fault);
      });
}

}  // namespace i2m::grib
