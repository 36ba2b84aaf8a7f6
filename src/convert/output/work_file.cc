#include "convert/output/work_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "convert/output/temporaries.h"
#include "convert/run_config.h"

namespace i2m {

namespace {

// Writes n floats as little-endian words. On a little-endian host that is one
// write straight from the array; elsewhere the words go through a bounded
// buffer so that a field of any size costs no more memory than that buffer.
void write_le(const WorkFile& wf, const float* p, std::size_t n) {
  if constexpr (kHostIsLittleEndian) {
    write_all(wf.file.fd(), p, n * sizeof(float), wf.name);
  } else {
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::vector<uint32_t> buf(std::min(n, kChunk));
    for (std::size_t done = 0; done < n;) {
      const std::size_t m = std::min(n - done, kChunk);
      std::memcpy(buf.data(), p + done, m * sizeof(float));
      for (std::size_t i = 0; i < m; ++i) buf[i] = swap32(buf[i]);
      write_all(wf.file.fd(), buf.data(), m * sizeof(float), wf.name);
      done += m;
    }
  }
}

}  // namespace

// The record length 4·nx·ny needs no setting up: records are whole slabs
// written end to end.
WorkFile open_work_file(std::string_view inpath, int32_t /*nx*/, int32_t /*ny*/, std::ostream& out) {
  std::string joined(field_name(inpath));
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
  wf.file = StagedFile(wf.name);
  return wf;
}

void write_work_records(WorkFile& wf, const WorkArrays& wa, std::ostream& out) {
  out << ListLine().text("past 14 close").str();
  out << ListLine().text("starting writes to unit1").str();
  // All nz levels of a field are consecutive records and one contiguous
  // block in memory.
  for (const float* field : {wa.uw(), wa.vw(), wa.ht(), wa.qnew2(), wa.tp()})
    write_le(wf, field, wa.nlev() * wa.nxy());
  write_le(wf, wa.slp(), RunConfig::nsfcfld * wa.nxy());
}

void close_work_file(WorkFile& wf) {
  wf.file.finish();
  {
    // A signal now waits until both names are taken: the renames are the
    // moment the new pair replaces the old one.
    SignalBlock block;
    if (wf.gds.pending()) wf.gds.put_in_place();
    wf.file.put_in_place();
  }
  sync_directory_of(wf.name);
}

}  // namespace i2m
