#include "convert/output/work_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/failure.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "convert/checks/check_missing_data.h"
#include "convert/checks/complete_surface_fields.h"
#include "convert/output/surface_report.h"
#include "convert/thermo/derive_specific_humidity.h"
#include "format/chain_names.h"
#include "format/work_records.h"

namespace i2m {

// The record length 4·nx·ny needs no setting up: records are whole slabs
// written end to end.
WorkFile open_work_file(std::string_view input_name, int32_t /*nx*/, int32_t /*ny*/, std::ostream& out) {
  const std::string wanted = work_file_name(input_name);
  const std::string field = fit_field(wanted);
  WorkFile wf;
  wf.name = field_name(field);
  out << ListLine().text(field).str();
  // The console has always set the tag off by two blanks.
  out << ListLine().text(kOutputTag).text("  data ---> ").text(wf.name).str();
  // A cut name has no blank left in its field and names no file.
  if (wf.name.empty())
    throw IoError(before_blank(wanted), "cannot open for writing: name longer than 254 characters");
  wf.file = StagedFile(wf.name, kConverterTemporaryTag);
  return wf;
}

namespace {

// Puts each piece of rows of a field into its record of the work file.
class RecordWriter {
 public:
  RecordWriter(WorkFile& wf, const RunConfig& cfg)
      : fd_(wf.file.fd()),
        name_(wf.name),
        nx_(static_cast<std::size_t>(cfg.nx)),
        record_bytes_(int64_t{4} * cfg.nx * cfg.ny) {}

  // `piece` of the field whose first level is record `first` (from 1): its
  // levels are records that follow one another.
  void put(int64_t first, const Piece& piece, const float* values) const {
    const int64_t at = (first + piece.k - 2) * record_bytes_ + static_cast<int64_t>(4 * piece.row * nx_);
    write_work_values_at(fd_, at, values, static_cast<std::size_t>(piece.levels) * piece.rows * nx_, name_);
  }

 private:
  int fd_;
  const std::string& name_;
  std::size_t nx_;
  int64_t record_bytes_;
};

// The surface stack: each field the file carries read once, then finished
// and filled once more for each slot that takes it with more fills.
void write_surface_slots(const RecordWriter& w, const RunConfig& cfg, const InputFields& in, WorkArrays& wa) {
  const auto nz = static_cast<int32_t>(wa.nlev());
  const std::size_t nx = wa.nx();
  const std::array<std::size_t, 2> points = report_points(cfg);
  float* v = wa.buffer(Buffer::kTemperature);
  for (int source = 1; source <= kSlots; ++source) {
    int most = -1;  // the most fills any slot takes of this source
    for (const SlotSource& s : wa.slot_source())
      if (s.slot == source) most = std::max(most, s.fills);
    if (most < 0) continue;
    wa.for_each_piece(1, [&](const Piece& p) {
      const std::size_t n = p.rows * nx;
      in.read(wa, field_of_slot(source), p, v);
      if (source == kLsm) reduce_mask(v, n);
      if (is_moisture(source)) cap_moisture(v, n);
      for (int fills = 0; fills <= most; ++fills) {
        if (fills > 0) fill_rows(v, nx, p.rows);
        for (int slot = 1; slot <= kSlots; ++slot) {
          const SlotSource& s = wa.slot_source()[static_cast<std::size_t>(slot - 1)];
          if (s.slot != source || s.fills != fills) continue;
          w.put(record_of_slot(nz, slot), p, v);
          for (std::size_t at = 0; at < points.size(); ++at)
            if (points[at] >= p.row * nx && points[at] < p.row * nx + n)
              wa.samples()[at * kSlots + static_cast<std::size_t>(slot - 1)] = v[points[at] - p.row * nx];
        }
      }
    });
  }
}

}  // namespace

void write_work_records(WorkFile& wf, const RunConfig& cfg, InputFields& in, WorkArrays& wa,
                        std::ostream& out) {
  out << ListLine().text("past 14 close").str();
  out << ListLine().text("starting writes to unit1").str();
  const RecordWriter w(wf, cfg);
  const auto nz = static_cast<int32_t>(wa.nlev());
  const std::size_t nxy = wa.nx() * wa.ny();
  float* tp = wa.buffer(Buffer::kTemperature);
  float* rh = wa.buffer(Buffer::kHumidity);
  float* q = wa.buffer(Buffer::kDerived);

  // The winds and the heights go straight through.
  const InputField straight[] = {InputField::kUw, InputField::kVw, InputField::kHt};
  for (int f = 0; f < 3; ++f)
    wa.for_each_piece(nz, [&](const Piece& p) {
      in.read(wa, straight[f], p, tp);
      w.put(record_of_level(nz, f, 1), p, tp);
    });

  // The model's humidity of a level needs its temperature and relative
  // humidity (of the level the patch names); the temperature goes on into
  // its own record.
  wa.for_each_piece(nz, [&](const Piece& p) {
    in.read(wa, InputField::kTp, p, tp);
    in.read(wa, InputField::kRh, p, rh, wa.rh_from());
    const std::size_t n = p.rows * wa.nx();
    for (int32_t i = 0; i < p.levels; ++i)
      derive_specific_humidity(tp + i * nxy, rh + i * nxy, wa.pr()[p.k - 1 + i], q + i * nxy, n);
    w.put(record_of_level(nz, 3, 1), p, q);
    w.put(record_of_level(nz, 4, 1), p, tp);
  });

  write_surface_slots(w, cfg, in, wa);
  in.finish();
}

void close_work_file(WorkFile& wf) {
  if (wf.gds.pending())
    put_in_place({&wf.gds, &wf.file});
  else
    put_in_place({&wf.file});
}

}  // namespace i2m
