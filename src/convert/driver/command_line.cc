#include "convert/driver/command_line.h"

#include <string_view>
#include <unistd.h>

#include "common/failure.h"
#include "common/report.h"
#include "common/version.h"
#include "format/exit_status.h"

namespace i2m {

namespace {

constexpr const char* kUsage =
    "Usage: Input2ModelData < LINES\n"
    "Convert one analysis time of fields on pressure levels into the initial data of the\n"
    "regional model.\n"
    "\n"
    "Reads the control file ./InputModelInf.txt, the date file ./adate.txt and two lines\n"
    "of standard input: the first names the input field file (the text before its first\n"
    "blank), the second must be present and is not used. Writes the model work file\n"
    "INPUT.MULwrk and the grid description file INPUT.MULwrk.gdsinfo beside the input\n"
    "field file INPUT. Progress goes to standard output, error reports to standard error.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  complete conversion\n"
    "  1  the work arrays do not fit in memory\n"
    "  2  a file cannot be opened, read or written, bad input, or a command-line argument\n"
    "  3  data stop: a level missing that cannot be repaired; no output file is written\n"
    "  128+n  ended by signal n (SIGINT, SIGTERM, SIGHUP): an earlier pair is left as it was\n";

int answer(std::ostream& out, int status) {
  out.flush();
  return out ? status : converter_status::kIo;
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  const std::string_view a = argv[1];
  const bool help = a == "-h" || a == "--help";
  if (argc == 2 && help) return answer(out << kUsage, converter_status::kComplete);
  if (argc == 2 && a == "--version")
    return answer(out << "Input2ModelData " << kVersion << '\n', converter_status::kComplete);
  // The one usage fault names --help in its own line.
  const char* refused = (help || a == "--version") ? argv[2] : argv[1];
  return Report("Input2ModelData", out, err)
      .fail(file_fault(refused, "unexpected argument: the program takes none (see --help)"),
            converter_status::kIo);
}

void announce_terminal_input(int in_fd, std::ostream& err) {
  if (isatty(in_fd) != 1) return;
  err << "Input2ModelData: reading two lines from standard input: the input field file's name, "
         "then a line that is not used\n";
  err.flush();
}

}  // namespace i2m
