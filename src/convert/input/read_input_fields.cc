#include "convert/input/read_input_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/open_nonblocking.h"
#include "convert/input/input_watch.h"
#include "format/constants.h"
#include "format/input_reader.h"
#include "format/input_records.h"

namespace i2m {

float* first_points(InputField f, WorkArrays& wa) {
  switch (f) {
    case InputField::kUw: return wa.uw11();
    case InputField::kVw: return wa.vw11();
    case InputField::kHt: return wa.ht11();
    case InputField::kTp: return wa.tp11();
    case InputField::kRh: return wa.rh11();
    case InputField::kQ: return wa.q11();
    case InputField::kUnused: return nullptr;
    default: {
      for (int s = 1; s <= kSlots; ++s)
        if (field_of_slot(s) == f) return &wa.slot11()[static_cast<std::size_t>(s - 1)];
      return nullptr;
    }
  }
}

InputFields read_input_fields(std::string_view input_name, const RunConfig& cfg, WorkArrays& wa,
                              std::ostream& out, std::ostream& err) {
  const std::string name(input_name);
  out << ListLine().text("OPEN FILE ").text(name).str();
  if (name.empty())
    throw IoError("input field file",
                  "empty name (the first line of standard input begins with a blank "
                  "or holds no blank in its first 255 characters)");
  UniqueFd fd = open_regular_for_reading(name);

  const int32_t nz = std::max(cfg.nz, 0);
  RecordReader rec(fd.get(), name, cfg.nx, cfg.ny, input_record_count(nz));
  InputWatch watch(fd.get(), name, int64_t{4} * cfg.nx * cfg.ny, out, err);
  int64_t records = 0;
  for (const InputGroup& g : kInputGroups) {
    float* points = first_points(g.field, wa);
    const RecordReader::Decode decode = decoder_of(g.field);
    const int64_t n = records_in(g, nz);
    for (int64_t k = 1; k <= n; ++k) {
      const uint32_t word = rec.scan();
      wa.record_offset()[records] = rec.payload_offset();
      wa.record_word()[records] = word;
      if (points != nullptr) {
        float v;
        std::memcpy(&v, &word, 4);
        decode(&v, 1);
        points[k - 1] = v;
      }
      watch.record_read(++records, rec.payload_length());
    }
  }
  // The file carries no specific humidity for the top five levels; the level
  // checks must see a present value there.
  std::fill(wa.q11() + q_levels(nz), wa.q11() + nz, 0.0f);
  // Until the humidity patch says otherwise, each level takes its own.
  for (int32_t k = 1; k <= nz; ++k) wa.rh_from()[k - 1] = k;
  watch.finish();

  // Layers 2 and 3 are not in the file: each takes its neighbour.
  for (int s = 1; s <= kSlots; ++s) wa.slot_source()[static_cast<std::size_t>(s - 1)] = {s, 0};
  const std::pair<Slot, Slot> copies[] = {
      {kSoilt2, kSoilt1}, {kSoilm2, kSoilm1}, {kSoilt3, kSoilt4}, {kSoilm3, kSoilm4}};
  for (auto [to, from] : copies) {
    wa.slot_source()[to - 1].slot = from;
    wa.slot11()[to - 1] = wa.slot11()[from - 1];
  }
  return InputFields(std::move(fd), name, watch.at_open(), cfg.nx, cfg.ny, nz);
}

}  // namespace i2m
