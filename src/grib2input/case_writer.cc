#include "grib2input/case_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "format/input_records.h"
#include "grib2input/flag.h"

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

uint32_t to_be32(uint32_t v) { return kHostIsLittleEndian ? swap32(v) : v; }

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

std::vector<const float*> record_sequence(const Assembled& a, const float* unused) {
  std::vector<const float*> r;
  auto one = [&](Field f) { r.push_back(a.field(f).data()); };
  auto all = [&](Field f) {
    for (const auto& lev : a.levels_of(f)) r.push_back(lev.data());
  };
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
      case InputField::kUnused: r.insert(r.end(), records_in(g, 0), unused); break;
      case InputField::kSoilt1: one(Field::kSoilt12); break;
      case InputField::kSoilt4: one(Field::kSoilt34); break;
      case InputField::kSoilm1: one(Field::kSoilm12); break;
      case InputField::kSoilm4: one(Field::kSoilm34); break;
    }
  }
  return r;
}

void write_field_file(const std::string& path, const std::vector<const float*>& records, std::size_t nxy) {
  if (nxy > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) / 4)
    throw IoError(path, "a field of " + std::to_string(nxy) + " points does not fit one record");
  uint32_t len = static_cast<uint32_t>(4 * nxy);
  std::vector<uint32_t> buf(nxy + 2);
  buf.front() = buf.back() = to_be32(len);
  UniqueFd fd = open_for_writing(path);
  for (const float* rec : records) {
    std::memcpy(buf.data() + 1, rec, 4 * nxy);
    for (std::size_t n = 1; n <= nxy; ++n) buf[n] = to_be32(buf[n]);
    write_all(fd.get(), buf.data(), 4 * buf.size(), path);
  }
  close_checked(fd, path);
}

CaseFiles write_case(const std::string& dir, const std::string& label, const std::string& valid_time,
                     const Cut& cut, const Assembled& a) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw IoError(dir, "cannot create directory: " + ec.message());
  std::string base = dir.back() == '/' ? dir : dir + "/";
  std::string fields = field_file_name(valid_time);
  CaseFiles f{base + "InputModelInf.txt", base + "adate.txt", base + fields, base + "stdin.txt", 0};
  write_text(f.control, control_text(label, cut, a.levels));
  write_text(f.date, valid_time + "\n");
  std::vector<float> unused(a.nxy, kFlag);
  std::vector<const float*> records = record_sequence(a, unused.data());
  write_field_file(f.fields, records, a.nxy);
  f.records = records.size();
  write_text(f.stdin_lines, fields + "\n" + valid_time + "\n");
  return f;
}

}  // namespace i2m::grib
