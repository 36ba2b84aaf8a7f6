#include "driver/entry.h"

#include <csignal>
#include <new>
#include <string>

#include "common/failure.h"
#include "driver/conv2model.h"
#include "driver/stdin_lines.h"
#include "output/temporaries.h"
#include "thermo/estab.h"

namespace i2m {

namespace {

constexpr const char* kProgram = "Input2ModelData";

int report(std::ostream& out, std::ostream& err, const std::string& message, int status) {
  out.flush();  // the console lines so far come before the report
  err << kProgram << ": " << message << '\n';
  err.flush();
  return status;
}

}  // namespace

int Input2ModelData(int in_fd, std::ostream& out, std::ostream& err) {
  // A closed pipe on standard output is a write failure to report, not a
  // silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  install_signal_cleanup();
  int status = kExitComplete;
  try {
    es_ini();
    InputLines lines = read_input_lines(in_fd);
    conv2model(lines.inpath, lines.secondline, out, err);
  } catch (const DataStop& e) {
    // The stage's own line is on standard output; job logs look here first.
    report(out, err, std::string("data stop: ") + e.what(), kExitDataStop);
    status = kExitDataStop;
  } catch (const MemoryError& e) {
    return report(out, err, e.what(), kExitMemory);
  } catch (const std::bad_alloc&) {
    return report(out, err, kMemoryMessage, kExitMemory);
  } catch (const IoError& e) {
    return report(out, err, e.what(), kExitIo);
  } catch (const OverflowError& e) {
    return report(out, err, e.what(), kExitIo);
  }
  out.flush();
  if (!out) return report(out, err, "standard output: write failed", kExitIo);
  return status;
}

}  // namespace i2m
