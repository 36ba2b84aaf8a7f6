#include "convert/driver/entry.h"

#include <csignal>
#include <new>
#include <string>

#include "common/failure.h"
#include "common/report.h"
#include "common/temporaries.h"
#include "convert/driver/conv2model.h"
#include "convert/driver/stdin_lines.h"
#include "format/exit_status.h"

namespace i2m {

int Input2ModelData(int in_fd, std::ostream& out, std::ostream& err) {
  // A closed pipe on standard output is a write failure to report, not a
  // silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // So is a file size limit (ulimit -f): the write that passes it fails
  // with EFBIG and is reported, and the temporaries go, instead of an end by
  // SIGXFSZ that leaves them behind.
  std::signal(SIGXFSZ, SIG_IGN);
  install_signal_cleanup();
  const Report report("Input2ModelData", out, err);
  int status = converter_status::kComplete;
  try {
    InputLines lines = read_input_lines(in_fd);
    conv2model(lines.inpath, lines.secondline, out, err);
  } catch (const DataStop& e) {
    // The stage's own line is on standard output; job logs look here first.
    status = report.fail(std::string("data stop: ") + e.what(), converter_status::kDataStop);
  } catch (const MemoryError& e) {
    return report.fail(e.what(), converter_status::kMemory);
  } catch (const std::bad_alloc&) {
    return report.fail(kMemoryMessage, converter_status::kMemory);
  } catch (const FileFault& e) {
    return report.fail(e.what(), converter_status::kIo);
  } catch (const OverflowError& e) {
    return report.fail(e.what(), converter_status::kIo);
  }
  return report.finish(status, converter_status::kIo);
}

}  // namespace i2m
