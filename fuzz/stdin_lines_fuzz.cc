// Standard input: the two lines, read from a seekable file and from a pipe;
// both ways must agree and take exactly the same bytes. Then the whole
// program on the same input, in a directory holding a small good case: it
// converts anl.bin or ends with status 2 and one line on standard error.
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/failure.h"
#include "convert/driver/entry.h"
#include "convert/driver/stdin_lines.h"
#include "format/exit_status.h"
#include "fuzz_support.h"
#include "samplecase/sample_case.h"

namespace {

struct Outcome {
  bool ok = false;
  i2m::InputLines lines;
  off_t consumed = 0;
};

Outcome from_file(const uint8_t* data, size_t size) {
  Outcome o;
  int fd = i2m::fuzz::memory_file(data, size);
  try {
    o.lines = i2m::read_input_lines(fd);
    o.ok = true;
  } catch (const i2m::FileFault&) {
  }
  o.consumed = lseek(fd, 0, SEEK_CUR);
  close(fd);
  return o;
}

Outcome from_pipe(const uint8_t* data, size_t size) {
  Outcome o;
  int p[2];
  if (pipe(p) != 0 || write(p[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(p[1]);
  try {
    o.lines = i2m::read_input_lines(p[0]);
    o.ok = true;
  } catch (const i2m::FileFault&) {
  }
  char rest[65536];
  ssize_t left = read(p[0], rest, sizeof rest);
  o.consumed = static_cast<off_t>(size) - (left > 0 ? left : 0);
  close(p[0]);
  return o;
}

void whole_run(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    i2m::fuzz::enter_scratch_dir();
    i2m::write_case(i2m::make_sample_case(4, 3, 2), ".", "anl.bin");
    return true;
  }();
  (void)ready;
  int fd = i2m::fuzz::memory_file(data, size);
  std::ostringstream out, err;
  const int status = i2m::Input2ModelData(fd, out, err);
  close(fd);
  const std::string e = err.str();
  if (status == i2m::converter_status::kComplete) {
    if (!e.empty()) std::abort();
    return;
  }
  if (status != i2m::converter_status::kIo || e.empty() || e.back() != '\n') std::abort();
  i2m::fuzz::check_report(e.substr(0, e.size() - 1), "Input2ModelData: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Outcome f = from_file(data, size);
  if (f.ok && (f.lines.inpath.size() != 255 || f.lines.secondline.size() != 255)) std::abort();
  if (size < 60000) {  // a pipe holds 64 KiB without a reader
    Outcome p = from_pipe(data, size);
    if (p.ok != f.ok || p.consumed != f.consumed) std::abort();
    if (p.ok && (p.lines.inpath != f.lines.inpath || p.lines.secondline != f.lines.secondline)) std::abort();
  }
  whole_run(data, size);
  return 0;
}
