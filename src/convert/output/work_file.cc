#include "convert/output/work_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "convert/run_config.h"
#include "convert/thermo/derive_specific_humidity.h"
#include "format/chain_names.h"
#include "format/work_records.h"

namespace i2m {

namespace {

// Points of humidity written at a time: small enough to stay in the
// second-level cache between its derivation and its write.
constexpr std::size_t kHumidityPiece = std::size_t{1} << 16;

}  // namespace

// The record length 4·nx·ny needs no setting up: records are whole slabs
// written end to end.
WorkFile open_work_file(std::string_view input_name, int32_t /*nx*/, int32_t /*ny*/, std::ostream& out) {
  const std::string wanted = work_file_name(input_name);
  const std::string field = fit_field(wanted);
  WorkFile wf;
  wf.name = field_name(field);
  out << ListLine().text(field).str();
  out << ListLine().text(kOutputTag).text("  data ---> ").text(wf.name).str();
  // A cut name has no blank left in its field and names no file.
  if (wf.name.empty())
    throw IoError(before_blank(wanted), "cannot open for writing: name longer than 254 characters");
  wf.file = StagedFile(wf.name, kConverterTemporaryTag);
  return wf;
}

void write_work_records(WorkFile& wf, const WorkArrays& wa, std::ostream& out) {
  out << ListLine().text("past 14 close").str();
  out << ListLine().text("starting writes to unit1").str();
  // All nz levels of a field are consecutive records and one contiguous
  // block in memory.
  const auto write = [&](const float* p, std::size_t n) { write_work_values(wf.file.fd(), p, n, wf.name); };
  for (const float* field : {wa.uw(), wa.vw(), wa.ht()}) write(field, wa.nlev() * wa.nxy());
  // The model's humidity is derived on its way out, a piece at a time into a
  // buffer that stays in cache: held, it would take a field of memory and two
  // more passes over one.
  const std::size_t piece = std::min(wa.nxy(), kHumidityPiece);
  const auto q = std::make_unique<float[]>(piece);
  for (std::size_t k = 1; k <= wa.nlev(); ++k)
    for (std::size_t from = 0; from < wa.nxy(); from += piece) {
      const std::size_t n = std::min(piece, wa.nxy() - from);
      derive_specific_humidity(wa, k, from, n, q.get());
      write(q.get(), n);
    }
  write(wa.tp(), wa.nlev() * wa.nxy());
  write(wa.slp(), kSlots * wa.nxy());
}

void close_work_file(WorkFile& wf) {
  if (wf.gds.pending())
    put_in_place({&wf.gds, &wf.file});
  else
    put_in_place({&wf.file});
}

}  // namespace i2m
