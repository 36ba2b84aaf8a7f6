#include "grib2input/collect.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/failure.h"
#include "common/fdio.h"
#include "grib2input/errors.h"

namespace i2m::grib {

void apply_grid(Collected& c, const LatLonGrid& g, const Cut& cut) {
  c.has_grid = true;
  c.grid = g;
  c.cut = cut;
}

void apply_time(Collected& c, const std::string& valid, const std::string& where) {
  c.times.emplace(valid, where);
  if (c.valid_time.empty()) c.valid_time = valid;
}

void apply_field(Collected& c, std::size_t entry, float key, std::vector<float>&& values) {
  c.by_entry[entry][key] = std::move(values);
}

namespace {

// The child's report, one frame per event: a tag byte and its fields in the
// host's byte order (both ends are the same program).
enum Tag : char {
  kMessage = 'M',  // uint64 number; 0 once the file has been read
  kCounted = 'C',  // uint8 used
  kGrid = 'G',     // int64 ni nj lat_first lat_last lon_first lon_last i_negative
  kTime = 'T',     // text valid, text where
  kField = 'F',    // uint64 entry, float key, uint64 n, n floats
  kError = 'E',    // text: the whole error line
  kNoMemory = 'X',
  kDone = 'D',
};
// A text is a uint64 length and its bytes.

constexpr const char* kPipe = "decoder pipe";
// Some corrupt headers send the decoder into an endless loop; one message
// takes well under a second even on a global 0.25 degree grid.
constexpr int kStuckSeconds = 60;

class FrameWriter {
 public:
  explicit FrameWriter(int fd) : fd_(fd) {}
  FrameWriter& tag(Tag t) { return raw(&t, 1); }
  template <class T>
  FrameWriter& value(T v) {
    return raw(&v, sizeof v);
  }
  FrameWriter& text(const std::string& s) { return value<uint64_t>(s.size()).raw(s.data(), s.size()); }
  FrameWriter& raw(const void* p, std::size_t n) {
    write_all(fd_, p, n, kPipe);
    return *this;
  }

 private:
  int fd_;
};

class FrameReader {
 public:
  explicit FrameReader(int fd) : fd_(fd) {}
  // False when nothing comes for `seconds`.
  bool wait(int seconds) {
    pollfd p{fd_, POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    if (n < 0) throw IoError::from_errno(kPipe, "cannot wait for the decoder", errno);
    return n > 0;
  }
  // False when the child's end closed before n bytes came.
  bool raw(void* p, std::size_t n) { return read_up_to(fd_, p, n, kPipe) == n; }
  template <class T>
  bool value(T& v) {
    return raw(&v, sizeof v);
  }
  bool text(std::string& s) {
    uint64_t n = 0;
    if (!value(n) || n > (1u << 20)) return false;
    s.resize(n);
    return raw(s.data(), n);
  }

 private:
  int fd_;
};

// The child's side: every event goes to the parent; the child's own state
// keeps what later messages are checked against, without the values.
class ChildSink : public ScanSink {
 public:
  ChildSink(Collected& c, FrameWriter& w) : c_(c), w_(w) {}
  const Collected& state() const override { return c_; }
  void message(std::size_t number) override { w_.tag(kMessage).value<uint64_t>(number); }
  void counted(bool used) override { w_.tag(kCounted).value<uint8_t>(used); }
  void grid(const LatLonGrid& g, const Cut& cut) override {
    apply_grid(c_, g, cut);
    w_.tag(kGrid);
    for (int64_t v : {g.ni, g.nj, g.lat_first, g.lat_last, g.lon_first, g.lon_last, int64_t{g.i_negative}})
      w_.value(v);
  }
  void time(const std::string& valid, const std::string& where) override {
    apply_time(c_, valid, where);
    w_.tag(kTime).text(valid).text(where);
  }
  void field(std::size_t entry, float key, const std::vector<float>& v) override {
    apply_field(c_, entry, key, {});
    w_.tag(kField).value<uint64_t>(entry).value(key).value<uint64_t>(v.size()).raw(v.data(), 4 * v.size());
  }

 private:
  Collected& c_;
  FrameWriter& w_;
};

[[noreturn]] void run_child(int in, int out, const std::string& path, const Table& table,
                            const std::optional<Window>& window, Collected& c) {
  // A crashing decoder prints assertion and allocator texts; the parent
  // reports the crash in one line of its own.
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  FrameWriter w(out);
  int status = 0;
  try {
    std::FILE* f = ::fdopen(in, "rb");
    if (!f) throw std::bad_alloc();
    ChildSink sink(c, w);
    scan_file(f, path, table, window, sink);
    w.tag(kMessage).value<uint64_t>(0);
    std::fclose(f);
    w.tag(kDone);
  } catch (const std::bad_alloc&) {
    status = 1;
  } catch (const std::length_error&) {
    status = 1;
  } catch (const std::exception& e) {
    status = 2;
    try {
      w.tag(kError).text(e.what());
    } catch (...) {
      status = 3;
    }
  }
  if (status == 1) {
    try {
      w.tag(kNoMemory);
    } catch (...) {
      status = 3;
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
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    return "was killed by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")";
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

UniqueFd open_grib_file(const std::string& path) {
  // Checked before the open as well, which has effects on some devices.
  auto refuse_kind = [&](const struct stat& st) {
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return;
    std::string what = S_ISDIR(st.st_mode)                          ? "is a directory"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "is a device"
                                                                    : "is not a regular file";
    throw IoError(path, what + ", not a GRIB file");
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw IoError::from_errno(path, "cannot open for reading", errno);
  refuse_kind(st);
  UniqueFd fd = open_for_reading(path);
  if (::fstat(fd.get(), &st) != 0) throw IoError::from_errno(path, "cannot read its status", errno);
  refuse_kind(st);
  return fd;
}

// Decodes one file in a child and applies what it reports to `c`.
void decode_file(const std::string& path, const Table& table, const std::optional<Window>& window,
                 Collected& c) {
  UniqueFd in = open_grib_file(path);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw IoError::from_errno(path, "cannot start its decoder", errno);
  UniqueFd from_child(ends[0]), to_parent(ends[1]);
  pid_t pid = ::fork();
  if (pid < 0) throw IoError::from_errno(path, "cannot start its decoder", errno);
  if (pid == 0) {
    from_child = UniqueFd();
    run_child(in.get(), to_parent.get(), path, table, window, c);
  }
  Child child(pid);
  to_parent = UniqueFd();
  in = UniqueFd();

  FrameReader r(from_child.get());
  uint64_t number = 0;
  auto broken = [&](const std::string& why) {
    std::string where = number == 0 ? "after its last message" : "message " + std::to_string(number);
    return InputError(path + ": " + where + ": " + why + "; the file is probably corrupt");
  };
  for (;;) {
    if (!r.wait(kStuckSeconds))
      throw broken("the decoder made no progress in " + std::to_string(kStuckSeconds) + " s");
    char tag = 0;
    bool ok = r.value(tag);
    if (ok && tag == kMessage) {
      ok = r.value(number);
    } else if (ok && tag == kCounted) {
      uint8_t used = 0;
      ok = r.value(used);
      ++c.messages;
      c.used += used != 0;
    } else if (ok && tag == kGrid) {
      int64_t v[7];
      ok = r.raw(v, sizeof v);
      if (ok) {
        LatLonGrid g{v[0], v[1], v[2], v[3], v[4], v[5], v[6] != 0};
        apply_grid(c, g, cut_window(g, window));
      }
    } else if (ok && tag == kTime) {
      std::string valid, where;
      ok = r.text(valid) && r.text(where);
      if (ok) apply_time(c, valid, where);
    } else if (ok && tag == kField) {
      uint64_t entry = 0, n = 0;
      float key = 0;
      ok = r.value(entry) && r.value(key) && r.value(n) && entry < c.by_entry.size() &&
           n == c.cut.nx() * c.cut.ny();
      if (ok) {
        std::vector<float> v(n);
        ok = r.raw(v.data(), 4 * n);
        if (ok) apply_field(c, entry, key, std::move(v));
      }
    } else if (ok && tag == kError) {
      std::string text;
      ok = r.text(text);
      if (ok) {
        child.wait();
        throw InputError(text);
      }
    } else if (ok && tag == kNoMemory) {
      child.wait();
      throw std::bad_alloc();
    } else if (ok && tag == kDone) {
      int status = child.wait();
      if (status != 0) throw broken("its decoder " + how_it_ended(status) + " after reading it");
      return;
    } else if (ok) {
      ok = false;
    }
    if (!ok) {
      int status = child.wait();
      throw broken("decoding stopped: the decoder " +
                   (status == 0 ? std::string("sent an incomplete report") : how_it_ended(status)));
    }
  }
}

}  // namespace

Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window) {
  Collected c;
  c.by_entry.resize(table.entries.size());
  for (const std::string& path : files) decode_file(path, table, window, c);
  if (c.used == 0)
    throw InputError("no message of the GRIB files matches an entry of the table " + table.path);
  if (c.times.size() > 1) {
    std::vector<std::string> items;
    for (const auto& [t, where] : c.times) items.push_back(t + " (first in " + where + ")");
    throw InputError("the messages the table uses are valid at " + std::to_string(c.times.size()) +
                         " different times; convert one time per run:",
                     items);
  }
  return c;
}

}  // namespace i2m::grib
