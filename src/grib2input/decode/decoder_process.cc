#include "grib2input/decode/decoder_process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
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

}  // namespace

void decode_in_child(const std::vector<std::string>& paths, const ChildWork& work,
                     const FrameHandler& handle) {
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
  Child child(pid);
  to_parent = UniqueFd();

  FrameReader r(from_child.get());
  uint64_t file = 0, number = 0;
  auto where = [&] {
    return paths[file] + ": " +
           (number == 0 ? "after its last message" : "message " + std::to_string(number));
  };
  auto broken = [&](const std::string& why) {
    return InputError(where() + ": " + why + "; the file is probably corrupt");
  };
  auto out_of_memory = [&](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kChildNoMemory; };
  auto no_memory = [&] { return MemoryError(number == 0 ? paths[file] : where()); };
  for (;;) {
    if (!r.wait(kStuckSeconds))
      throw broken("the decoder made no progress in " + std::to_string(kStuckSeconds) + " s");
    char tag = 0;
    bool ok = r.value(tag);
    if (ok && tag == kMessage) {
      uint64_t f = 0, n = 0;
      ok = r.value(f) && r.value(n) && f < paths.size();
      if (ok) file = f, number = n;
    } else if (ok && tag == kError) {
      std::string text;
      ok = r.text(text);
      if (ok) {
        child.wait();
        throw InputError(text);
      }
    } else if (ok && tag == kNoMemory) {
      child.wait();
      throw no_memory();
    } else if (ok && tag == kDone) {
      int status = child.wait();
      if (out_of_memory(status)) throw no_memory();
      if (status != 0) throw broken("its decoder " + how_it_ended(status) + " after reading it");
      return;
    } else if (ok) {
      ok = handle(static_cast<Tag>(tag), r);
    }
    if (!ok) {
      int status = child.wait();
      if (out_of_memory(status)) throw no_memory();
      throw broken("decoding stopped: the decoder " +
                   (status == 0 ? std::string("sent an incomplete report") : how_it_ended(status)));
    }
  }
}

}  // namespace i2m::grib
