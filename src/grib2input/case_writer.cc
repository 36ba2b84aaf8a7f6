#include "grib2input/case_writer.h"

#include <cmath>
#include <filesystem>

#include "common/failure.h"
#include "common/fdio.h"
#include "format/constants.h"
#include "format/control_file.h"
#include "format/input_records.h"
#include "format/input_writer.h"

namespace i2m::grib {

namespace {

int32_t milli(int64_t micro) {
  return static_cast<int32_t>(std::llround(static_cast<double>(micro) / 1000.0));
}

void write_text(const std::string& path, const std::string& text) {
  UniqueFd fd = open_for_writing(path);
  write_all(fd.get(), text.data(), text.size(), path);
  close_checked(fd, path);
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
  if (!fits_record(nxy))
    throw IoError(path, "a field of " + std::to_string(nxy) + " points does not fit one record");
  std::vector<unsigned char> buf(framed_bytes(nxy));
  UniqueFd fd = open_for_writing(path);
  for (const float* rec : records) {
    frame_values(buf.data(), rec, nxy);
    write_all(fd.get(), buf.data(), buf.size(), path);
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
  CaseFiles f{base + std::string(kControlFileName), base + std::string(kDateFileName), base + fields,
              base + "stdin.txt", 0};
  write_text(f.control, control_text(label, cut, a.levels));
  write_text(f.date, date_text(valid_time));
  std::vector<float> unused(a.nxy, kUpstreamFlag);
  std::vector<const float*> records = record_sequence(a, unused.data());
  write_field_file(f.fields, records, a.nxy);
  f.records = records.size();
  write_text(f.stdin_lines, fields + "\n" + valid_time + "\n");
  return f;
}

}  // namespace i2m::grib
