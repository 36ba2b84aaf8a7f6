#include "convert/output/work_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "convert/checks/check_missing_data.h"
#include "convert/checks/complete_surface_fields.h"
#include "convert/output/surface_report.h"
#include "convert/thermo/derive_specific_humidity.h"
#include "format/work_records.h"

namespace i2m {

// The record length 4·nx·ny needs no setting up: records are whole slabs
// written end to end.
WorkFile open_work_file(std::string_view input_name, int32_t /*nx*/, int32_t /*ny*/, std::ostream& out) {
  std::string joined(input_name);
  joined += '.';
  joined += kOutputTag;
  const std::string field = fit_field(joined);
  WorkFile wf;
  wf.name = field_name(field);
  out << ListLine().text(field).str();
  out << ListLine().text(kOutputTag).text(" data ---> ").text(wf.name).str();
  // A cut name has no blank left in its field and names no file.
  if (wf.name.empty())
    throw IoError(before_blank(joined), "cannot open for writing: name longer than 254 characters");
  wf.file = StagedFile(wf.name, kTemporaryTag);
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

  // Rows [row, row + rows) of record `record` (from 1).
  void put(int64_t record, std::size_t row, std::size_t rows, const float* values) const {
    write_work_values_at(fd_, (record - 1) * record_bytes_ + static_cast<int64_t>(4 * row * nx_), values,
                         rows * nx_, name_);
  }

 private:
  int fd_;
  const std::string& name_;
  std::size_t nx_;
  int64_t record_bytes_;
};

// Calls f(row, rows) for each piece of rows of the grid, in order.
template <typename F>
void for_each_piece(const RunConfig& cfg, const WorkArrays& wa, F&& f) {
  const auto ny = static_cast<std::size_t>(cfg.ny);
  for (std::size_t row = 0; row < ny; row += wa.piece_rows()) f(row, std::min(wa.piece_rows(), ny - row));
}

// The surface stack: each field the file carries read once, then finished
// and filled once more for each slot that takes it with more fills.
void write_surface_slots(const RecordWriter& w, const RunConfig& cfg, const InputFields& in, WorkArrays& wa) {
  const auto nz = static_cast<int32_t>(wa.nlev());
  const auto nx = static_cast<std::size_t>(cfg.nx);
  const std::array<std::size_t, 2> points = report_points(cfg);
  float* v = wa.buffer(Buffer::kTemperature);
  for (int source = 1; source <= kSlots; ++source) {
    int most = -1;  // the most fills any slot takes of this source
    for (const SlotSource& s : wa.slot_source())
      if (s.slot == source) most = std::max(most, s.fills);
    if (most < 0) continue;
    for_each_piece(cfg, wa, [&](std::size_t row, std::size_t rows) {
      in.read(wa, field_of_slot(source), 1, row, rows, v);
      if (source == kLsm) reduce_mask(v, rows * nx);
      if (is_moisture(source)) cap_moisture(v, rows * nx);
      for (int fills = 0; fills <= most; ++fills) {
        if (fills > 0) fill_rows(v, nx, rows);
        for (int slot = 1; slot <= kSlots; ++slot) {
          const SlotSource& s = wa.slot_source()[static_cast<std::size_t>(slot - 1)];
          if (s.slot != source || s.fills != fills) continue;
          w.put(record_of_slot(nz, slot), row, rows, v);
          for (std::size_t p = 0; p < points.size(); ++p)
            if (points[p] >= row * nx && points[p] < (row + rows) * nx)
              wa.samples()[p * kSlots + static_cast<std::size_t>(slot - 1)] = v[points[p] - row * nx];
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
  const auto nx = static_cast<std::size_t>(cfg.nx);
  float* tp = wa.buffer(Buffer::kTemperature);
  float* rh = wa.buffer(Buffer::kHumidity);
  float* q = wa.buffer(Buffer::kDerived);

  // The winds and the heights go straight through, level by level.
  const InputField straight[] = {InputField::kUw, InputField::kVw, InputField::kHt};
  for (int f = 0; f < 3; ++f)
    for (int32_t k = 1; k <= nz; ++k)
      for_each_piece(cfg, wa, [&](std::size_t row, std::size_t rows) {
        in.read(wa, straight[f], k, row, rows, tp);
        w.put(record_of_level(nz, f, k), row, rows, tp);
      });

  // The model's humidity of a level needs its temperature and relative
  // humidity (of the level the patch names); the temperature goes on into
  // its own record.
  for (int32_t k = 1; k <= nz; ++k)
    for_each_piece(cfg, wa, [&](std::size_t row, std::size_t rows) {
      in.read(wa, InputField::kTp, k, row, rows, tp);
      in.read(wa, InputField::kRh, wa.rh_from()[k - 1], row, rows, rh);
      derive_specific_humidity(tp, rh, wa.pr()[k - 1], q, rows * nx);
      w.put(record_of_level(nz, 3, k), row, rows, q);
      w.put(record_of_level(nz, 4, k), row, rows, tp);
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
