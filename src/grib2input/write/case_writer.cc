#include "grib2input/write/case_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "common/staged_file.h"
#include "common/temporaries.h"
#include "format/chain_names.h"
#include "format/control_file.h"
#include "format/input_records.h"
#include "format/input_writer.h"

namespace i2m::grib {

namespace {

int32_t milli(int64_t micro) {
  return static_cast<int32_t>(std::llround(static_cast<double>(micro) / 1000.0));
}

// Values written per system call.
constexpr std::size_t kPiece = std::size_t{1} << 18;

void write_all_at(int fd, const void* buf, std::size_t n, off_t at, const std::string& path) {
  auto* p = static_cast<const unsigned char*>(buf);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) throw IoError::from_errno(path, "write failed", errno);
    if (w == 0) throw IoError(path, "write failed: no progress");
    p += w;
    at += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

std::size_t utf8_prefix(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s.size();
  // Back over continuation bytes (10xxxxxx) to the start of the character
  // that the cut would split.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string control_text(const std::string& label, const Cut& cut, const std::vector<float>& levels) {
  ControlHead h;
  h.label = label;
  h.nx = static_cast<int32_t>(cut.nx());
  h.ny = static_cast<int32_t>(cut.ny());
  h.nz = static_cast<int32_t>(levels.size());
  h.lat1 = milli(cut.lat_south);
  h.lon1 = milli(cut.lon_west);
  h.lat2 = milli(cut.lat_north);
  h.lon2 = milli(cut.lon_east);
  h.dlon = milli(cut.dlon);
  h.dlat = milli(cut.dlat);
  return annotated_control_text(h, levels);
}

std::vector<NodeId> record_sequence(const Assembled& a) {
  std::vector<NodeId> r;
  auto one = [&](Field f) { r.push_back(a.field(f)); };
  auto all = [&](Field f) { r.insert(r.end(), a.levels_of(f).begin(), a.levels_of(f).end()); };
  for (const InputGroup& g : kInputGroups) {
    switch (g.field) {
      case InputField::kTopo: one(Field::kTopo); break;
      case InputField::kLsm: one(Field::kLsm); break;
      case InputField::kPsfc: one(Field::kPsfc); break;
      case InputField::kUw: all(Field::kU); break;
      case InputField::kVw: all(Field::kV); break;
      case InputField::kHt: all(Field::kZ); break;
      case InputField::kMslp: one(Field::kMslp); break;
      case InputField::kTp: all(Field::kT); break;
      case InputField::kRh: all(Field::kRh); break;
      case InputField::kQ: all(Field::kQ); break;
      case InputField::kUnused: r.insert(r.end(), records_in(g, 0), a.unused); break;
      case InputField::kSoilt1: one(Field::kSoilt12); break;
      case InputField::kSoilt4: one(Field::kSoilt34); break;
      case InputField::kSoilm1: one(Field::kSoilm12); break;
      case InputField::kSoilm4: one(Field::kSoilm34); break;
    }
  }
  return r;
}

RecordWriter::RecordWriter(int fd, std::string path, std::size_t nxy)
    : fd_(fd), path_(std::move(path)), nxy_(nxy) {
  if (!fits_record(nxy))
    throw IoError(path_, "a field of " + std::to_string(nxy) + " points does not fit one record");
}

struct RecordWriter::Piece {
  const unsigned char* bytes;
  std::size_t size;
  off_t at;
  bool done = false;
  std::exception_ptr failed;
  std::condition_variable written;
};

void RecordWriter::put(Piece& p) const {
  std::unique_lock lock(m_);
  waiting_.push_back(&p);
  // Whoever finds nobody writing writes every piece that waits, its own and
  // those handed in meanwhile, so that the file is never left idle while a
  // thread that could write next is woken.
  while (!p.done) {
    if (writing_) {
      p.written.wait(lock);
      continue;
    }
    writing_ = true;
    while (!waiting_.empty()) {
      Piece* next = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      try {
        write_all_at(fd_, next->bytes, next->size, next->at, path_);
      } catch (...) {
        next->failed = std::current_exception();
      }
      lock.lock();
      next->done = true;
      next->written.notify_one();
    }
    writing_ = false;
  }
  if (p.failed) std::rethrow_exception(p.failed);
}

void RecordWriter::write(std::size_t record,
                         const std::function<void(float*, std::size_t, std::size_t)>& fill) const {
  // Small buffers per thread, kept: a fresh one per record would cost a page
  // fault for every 4 KiB written, a whole record's one its memory.
  thread_local std::vector<float> values(kPiece);
  thread_local std::vector<unsigned char> bytes(4 * kPiece + 8);
  off_t at = static_cast<off_t>(record * framed_bytes(nxy_));
  std::size_t done = 0;
  do {
    std::size_t k = 0, n = std::min(kPiece, nxy_ - done);
    if (done == 0) store_length_word(&bytes[k], nxy_), k += 4;
    fill(values.data(), done, n);
    store_be_floats(&bytes[k], values.data(), n);
    k += 4 * n;
    done += n;
    if (done == nxy_) store_length_word(&bytes[k], nxy_), k += 4;
    Piece p{bytes.data(), k, at, false, nullptr, {}};
    put(p);
    at += static_cast<off_t>(k);
  } while (done < nxy_);
}

namespace {

std::string in(const std::string& dir, std::string_view name) {
  return (dir.back() == '/' ? dir : dir + "/") + std::string(name);
}

void write_text(StagedFile& f, const std::string& text) {
  write_all(f.fd(), text.data(), text.size(), f.name());
}

}  // namespace

StagedCase::MadeDirectory::MadeDirectory(const std::string& dir) {
  // The directories missing on the way, outermost first, each made and
  // recorded before a signal can come between.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
       !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    if (p.filename().empty()) continue;  // a trailing slash
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  try {
    for (const std::filesystem::path& p : missing) {
      SignalBlock block;
      if (::mkdir(p.c_str(), 0777) != 0) {
        if (errno == EEXIST) continue;  // made meanwhile by someone else: not ours
        throw IoError::from_errno(dir, "cannot create directory", errno);
      }
      paths.push_back(p.string());
      slots.push_back(record_temporary_directory(p.c_str()));
    }
  } catch (...) {
    remove();
    throw;
  }
}

StagedCase::MadeDirectory::~MadeDirectory() { remove(); }

void StagedCase::MadeDirectory::remove() noexcept {
  SignalBlock block;
  for (std::size_t i = paths.size(); i-- > 0;) {
    if (i < slots.size()) forget_temporary(slots[i]);
    if (!keep) ::rmdir(paths[i].c_str());
  }
  paths.clear();
  slots.clear();
}

StagedCase::StagedCase(const std::string& dir, const std::string& label, const std::string& valid_time,
                       const Cut& cut, const Assembled& a,
                       const std::function<void(const RecordWriter&)>& fill)
    : dir_(dir),
      files_{in(dir, kControlFileName), in(dir, kDateFileName), in(dir, field_file_name(valid_time)),
             in(dir, kStandardInputFileName), record_sequence(a).size()},
      fields_(files_.fields, kFrontEndTemporaryTag),
      date_(files_.date, kFrontEndTemporaryTag),
      stdin_(files_.stdin_lines, kFrontEndTemporaryTag),
      control_(files_.control, kFrontEndTemporaryTag) {
  fill(RecordWriter(fields_.fd(), fields_.name(), a.nxy));
  write_text(date_, date_text(valid_time));
  write_text(stdin_, field_file_name(valid_time) + "\n" + valid_time + "\n");
  write_text(control_, control_text(label, cut, a.levels));
}

void StagedCase::put_in_place() {
  // Kept only once a file has reached it: a failed sync or rename leaves no
  // empty directory behind, and a partial set leaves it not empty.
  i2m::put_in_place({&fields_, &date_, &stdin_, &control_});
  dir_.keep = true;
}

}  // namespace i2m::grib
