#include "convert/input/read_input_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/vector_clones.h"
#include "convert/input/input_watch.h"
#include "format/constants.h"
#include "format/input_reader.h"
#include "format/input_records.h"

namespace i2m {

namespace {

// Each piece of a row is finished where it was read, while it is in cache,
// which saves a pass over every field: relative humidity goes from fraction
// to percent, and the upstream flags get the values the level checks take
// (all but the land-sea mask's, which the mask reduction turns into 1.0).
I2M_VECTOR_CLONES void load_3d(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = be_float_at(v + i);
    v[i] = f == kUpstreamFlag ? kMissing : f;
  }
}

// The product is taken for every value in a loop of its own: under the
// condition the multiplication would keep the loop from vectorising.
I2M_VECTOR_CLONES void load_percent(float* v, std::size_t n) {
  constexpr std::size_t kBlock = 512;
  float percent[kBlock];
  for (std::size_t b = 0; b < n; b += kBlock) {
    float* w = v + b;
    const std::size_t m = std::min(kBlock, n - b);
    for (std::size_t i = 0; i < m; ++i) percent[i] = be_float_at(w + i) * 100.0f;
    for (std::size_t i = 0; i < m; ++i) w[i] = be_float_at(w + i) != kUpstreamFlag ? percent[i] : kMissing;
  }
}

I2M_VECTOR_CLONES void load_surface(float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = be_float_at(v + i);
    v[i] = f == kUpstreamFlag ? 0.0f : f;
  }
}

struct Destination {
  float* field;  // level 1 or the slot; each further record is the next level
  RecordReader::Decode decode;
  bool one_field;  // every record of the group goes to the same place
  // When set, the value at grid point (1, 1) of record k goes to
  // at_origin[k - 1] too.
  float* at_origin = nullptr;
};

Destination destination(InputField f, const WorkArrays& wa) {
  const auto slot = [&](Slot s, RecordReader::Decode d) {
    return Destination{wa.level(wa.slp(), s), d, true};
  };
  switch (f) {
    case InputField::kTopo: return slot(kTopo, load_surface);
    case InputField::kLsm: return slot(kLsm, load_be_floats_in_place);
    case InputField::kPsfc: return slot(kPsfc, load_surface);
    case InputField::kUw: return {wa.uw(), load_3d, false};
    case InputField::kVw: return {wa.vw(), load_3d, false};
    case InputField::kHt: return {wa.ht(), load_3d, false};
    case InputField::kMslp: return slot(kMslp, load_surface);
    case InputField::kTp: return {wa.tp(), load_3d, false};
    case InputField::kRh: return {wa.rh(), load_percent, false};
    case InputField::kQ: return {wa.dummy(), load_3d, true, wa.q11()};
    case InputField::kUnused: return {wa.dummy(), load_be_floats_in_place, true};
    case InputField::kSoilt1: return slot(kSoilt1, load_surface);
    case InputField::kSoilt4: return slot(kSoilt4, load_surface);
    case InputField::kSoilm1: return slot(kSoilm1, load_surface);
    case InputField::kSoilm4: return slot(kSoilm4, load_surface);
  }
  return {};
}

}  // namespace

void read_input_fields(std::string_view input_name, const RunConfig& cfg, WorkArrays& wa, std::ostream& out,
                       std::ostream& err) {
  const std::string name(input_name);
  out << ListLine().text("OPEN FILE ").text(name).str();
  if (name.empty())
    throw IoError("input field file",
                  "empty name (the first line of standard input begins with a blank "
                  "or holds no blank in its first 255 characters)");
  UniqueFd fd = open_for_reading(name);

  const int32_t nz = std::max(cfg.nz, 0);
  RecordReader rec(fd.get(), name, cfg.nx, cfg.ny, input_record_count(nz));
  InputWatch watch(fd.get(), name, static_cast<int64_t>(4 * wa.nxy()), out, err);
  int64_t records = 0;
  for (const InputGroup& g : kInputGroups) {
    const Destination d = destination(g.field, wa);
    const int64_t n = records_in(g, nz);
    for (int64_t k = 1; k <= n; ++k) {
      rec.read(d.one_field ? d.field : wa.level(d.field, static_cast<std::size_t>(k)), d.decode);
      if (d.at_origin != nullptr) d.at_origin[k - 1] = d.field[0];
      watch.record_read(++records, rec.payload_length());
    }
  }
  // The file carries no specific humidity for the top five levels; the level
  // checks must see a present value there.
  std::fill(wa.q11() + q_levels(nz), wa.q11() + nz, 0.0f);
  watch.finish();
  close_checked(fd, name);

  // Layers 2 and 3 are not in the file: each takes its neighbour.
  const std::pair<Slot, Slot> copies[] = {
      {kSoilt2, kSoilt1}, {kSoilm2, kSoilm1}, {kSoilt3, kSoilt4}, {kSoilm3, kSoilm4}};
  for (auto [to, from] : copies) std::copy_n(wa.level(wa.slp(), from), wa.nxy(), wa.level(wa.slp(), to));
}

}  // namespace i2m
