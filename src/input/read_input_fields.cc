#include "input/read_input_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "checks/check_missing_data.h"
#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "input/input_watch.h"
#include "input/record_reader.h"

namespace i2m {

namespace {

// Levels below the top five carry specific humidity in the file.
int32_t q_levels(int32_t nz) { return std::max(nz - 5, 0); }

// Topography, mask, surface pressure, five 3D fields, sea-level pressure,
// the specific humidity levels, five unused records and four soil records.
int64_t record_count(int32_t nz) { return 3 + 5 * int64_t{nz} + 1 + q_levels(nz) + 5 + 4; }

// Each piece of a row is finished while it is in cache, which saves a pass
// over every field: relative humidity goes from fraction to percent, and the
// upstream flags get the values the level checks would give them (all but
// the land-sea mask's, which the mask reduction turns into 1.0 first).
void load_3d(float* dst, const unsigned char* src, std::size_t n) {
  load_be_floats(dst, src, n);
  replace_flag(dst, n, kMissing);
}

void load_percent(float* dst, const unsigned char* src, std::size_t n) {
  load_be_floats(dst, src, n);
  for (std::size_t i = 0; i < n; ++i) dst[i] = dst[i] != kUpstreamFlag ? dst[i] * 100.0f : kMissing;
}

void load_surface(float* dst, const unsigned char* src, std::size_t n) {
  load_be_floats(dst, src, n);
  replace_flag(dst, n, 0.0f);
}

}  // namespace

void read_input_fields(std::string_view inpath, const RunConfig& cfg, WorkArrays& wa, std::ostream& out,
                       std::ostream& err) {
  const std::string name(field_name(inpath));
  out << ListLine().text("OPEN FILE ").text(name).str();
  if (name.empty())
    throw IoError("input field file", "empty name (the first line of standard input begins with a blank "
                                      "or holds no blank in its first 255 characters)");
  UniqueFd fd = open_for_reading(name);

  const int32_t nz = std::max(cfg.nz, 0);
  RecordReader rec(fd.get(), name, cfg.nx, cfg.ny, record_count(nz));
  InputWatch watch(fd.get(), name, static_cast<int64_t>(4 * wa.nxy()), out, err);
  int64_t records = 0;
  const auto read = [&](float* field, RecordReader::Decode decode = load_be_floats) {
    rec.read(field, decode);
    watch.record_read(++records, rec.payload_length());
  };
  const auto each_level = [&](float* field, int32_t levels, RecordReader::Decode decode) {
    for (int32_t k = 1; k <= levels; ++k) read(wa.level(field, k), decode);
  };

  read(wa.level(wa.slp(), kTopo), load_surface);
  read(wa.level(wa.slp(), kLsm));
  read(wa.level(wa.slp(), kPsfc), load_surface);
  each_level(wa.uw(), nz, load_3d);
  each_level(wa.vw(), nz, load_3d);
  each_level(wa.ht(), nz, load_3d);
  read(wa.level(wa.slp(), kMslp), load_surface);
  each_level(wa.tp(), nz, load_3d);
  each_level(wa.rh(), nz, load_percent);
  each_level(wa.q(), q_levels(nz), load_3d);
  // The file carries no specific humidity for the top five levels; the level
  // checks must see a present value there.
  for (int32_t k = q_levels(nz) + 1; k <= nz; ++k) std::fill_n(wa.level(wa.q(), k), wa.nxy(), 0.0f);
  for (int r = 0; r < 5; ++r) read(wa.dummy());
  for (Slot s : {kSoilt1, kSoilt4, kSoilm1, kSoilm4}) read(wa.level(wa.slp(), s), load_surface);
  watch.finish();
  close_checked(fd, name);
  wa.set_flags_replaced();

  // Layers 2 and 3 are not in the file: each takes its neighbour.
  const std::pair<Slot, Slot> copies[] = {
      {kSoilt2, kSoilt1}, {kSoilm2, kSoilm1}, {kSoilt3, kSoilt4}, {kSoilm3, kSoilm4}};
  for (auto [to, from] : copies) std::copy_n(wa.level(wa.slp(), from), wa.nxy(), wa.level(wa.slp(), to));
}

}  // namespace i2m
