#include "grib2input/case_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "format/input_records.h"

namespace i2m::grib {

namespace {

int64_t milli(int64_t micro) { return std::llround(static_cast<double>(micro) / 1000.0); }

// Shortest text that reads back as exactly v.
std::string exact(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string line(const std::string& value, const std::string& remark) {
  std::string s = value;
  if (s.size() < 15) s.resize(15, ' ');
  return s + " " + remark + "\n";
}

void write_text(const std::string& path, const std::string& text) {
  UniqueFd fd = open_for_writing(path);
  write_all(fd.get(), text.data(), text.size(), path);
  close_checked(fd, path);
}

// Values written per system call.
constexpr std::size_t kPiece = std::size_t{1} << 18;

uint32_t to_be32(uint32_t v) { return kHostIsLittleEndian ? swap32(v) : v; }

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

std::string field_file_name(const std::string& valid_time) { return "fields_" + valid_time + ".bin"; }

std::string control_text(const std::string& label, const Cut& cut, const std::vector<float>& levels) {
  std::string s = label + "\n";
  s += line(std::to_string(cut.nx()) + " " + std::to_string(cut.ny()) + " " + std::to_string(levels.size()),
            "nx ny nz");
  s += line("0", "gridtype: regular latitude-longitude");
  s += line(std::to_string(milli(cut.lat_south)), "lat1: southern row (millidegrees)");
  s += line(std::to_string(milli(cut.lon_west)), "lon1: western column");
  s += line(std::to_string(milli(cut.lat_north)), "lat2: northern row");
  s += line(std::to_string(milli(cut.lon_east)), "lon2: eastern column");
  s += line(std::to_string(milli(cut.dlon)), "dlon: increment along a row");
  s += line(std::to_string(milli(cut.dlat)), "dlat: increment between rows");
  for (std::size_t k = 0; k < levels.size(); ++k)
    s += line(exact(levels[k]), "level " + std::to_string(k + 1) + " (hPa)" + (k == 0 ? ": the bottom" : ""));
  return s;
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
  if (nxy > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) / 4)
    throw IoError(path_, "a field of " + std::to_string(nxy) + " points does not fit one record");
}

void RecordWriter::write(std::size_t record,
                         const std::function<void(float*, std::size_t, std::size_t)>& fill) const {
  // One small buffer per thread, kept: a fresh one per record would cost a
  // page fault for every 4 KiB written, a whole record's one its memory.
  thread_local std::vector<float> buf(kPiece + 2);
  const uint32_t len = to_be32(static_cast<uint32_t>(4 * nxy_));
  off_t at = static_cast<off_t>(record * (4 * nxy_ + 8));
  std::size_t done = 0;
  do {
    std::size_t k = 0, n = std::min(kPiece, nxy_ - done);
    if (done == 0) std::memcpy(&buf[k++], &len, 4);
    fill(&buf[k], done, n);
    // Swapped in place through memcpy, which may alias the floats.
    for (std::size_t i = k; i < k + n; ++i) {
      uint32_t w;
      std::memcpy(&w, &buf[i], 4);
      w = to_be32(w);
      std::memcpy(&buf[i], &w, 4);
    }
    k += n;
    done += n;
    if (done == nxy_) std::memcpy(&buf[k++], &len, 4);
    write_all_at(fd_, buf.data(), 4 * k, at, path_);
    at += static_cast<off_t>(4 * k);
  } while (done < nxy_);
}

CaseFiles write_case(const std::string& dir, const std::string& label, const std::string& valid_time,
                     const Cut& cut, const Assembled& a,
                     const std::function<void(const RecordWriter&)>& fill) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw IoError(dir, "cannot create directory: " + ec.message());
  std::string base = dir.back() == '/' ? dir : dir + "/";
  std::string fields = field_file_name(valid_time);
  CaseFiles f{base + "InputModelInf.txt", base + "adate.txt", base + fields, base + "stdin.txt", 0};
  write_text(f.control, control_text(label, cut, a.levels));
  write_text(f.date, valid_time + "\n");
  UniqueFd fd = open_for_writing(f.fields);
  fill(RecordWriter(fd.get(), f.fields, a.nxy));
  close_checked(fd, f.fields);
  f.records = record_sequence(a).size();
  write_text(f.stdin_lines, fields + "\n" + valid_time + "\n");
  return f;
}

}  // namespace i2m::grib
