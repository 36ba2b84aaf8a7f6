#include "driver/entry.h"

#include <new>

#include "common/failure.h"
#include "driver/conv2model.h"
#include "driver/stdin_lines.h"
#include "thermo/estab.h"

namespace i2m {

namespace {

constexpr const char* kProgram = "Input2ModelData";

int report(std::ostream& out, std::ostream& err, const char* message, int status) {
  out.flush();  // the console lines so far come before the report
  err << kProgram << ": " << message << '\n';
  err.flush();
  return status;
}

}  // namespace

int Input2ModelData(int in_fd, std::ostream& out, std::ostream& err) {
  int status = kExitComplete;
  try {
    es_ini();
    InputLines lines = read_input_lines(in_fd);
    conv2model(lines.inpath, lines.secondline, out);
  } catch (const DataStop&) {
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
