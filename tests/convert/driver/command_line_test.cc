#include "convert/driver/command_line.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/version.h"
#include "format/chain_names.h"
#include "format/exit_status.h"

namespace i2m {
namespace {

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer ask(std::vector<const char*> words) {
  words.insert(words.begin(), "Input2ModelData");
  std::ostringstream out, err;
  Answer a;
  a.status = answer_command_line(static_cast<int>(words.size()), words.data(), out, err);
  a.out = out.str();
  a.err = err.str();
  return a;
}

TEST(CommandLine, NoArgumentRunsTheConversion) {
  Answer a = ask({});
  EXPECT_FALSE(a.status);
  EXPECT_EQ(a.out + a.err, "");
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  Answer help = ask({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(ask({"-h"}).out, help.out);
  EXPECT_TRUE(help.out.starts_with("Usage: Input2ModelData < LINES\n")) << help.out;
  // The files and the statuses as the chain's homes name them.
  const std::string work = work_file_name("INPUT");
  for (const std::string& says : {"./" + std::string(kControlFileName), "./" + std::string(kDateFileName),
                                  work + " and", grid_description_name(work) + " beside"})
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  const std::pair<int, const char*> statuses[] = {
      {converter_status::kComplete, "complete conversion"},
      {converter_status::kMemory, "the work arrays do not fit in memory"},
      {converter_status::kIo, "a file cannot be opened, read or written"},
      {converter_status::kDataStop, "data stop"},
  };
  for (const auto& [status, says] : statuses)
    EXPECT_NE(help.out.find("\n  " + std::to_string(status) + "  " + says), std::string::npos) << says;
  EXPECT_EQ(help.err, "");

  Answer version = ask({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("Input2ModelData ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsRefusedInOneLine) {
  const struct {
    std::vector<const char*> words;
    const char* named;
  } cases[] = {
      {{"-x"}, "-x"},
      {{"-h", "-h"}, "-h"},
      {{"anl.bin"}, "anl.bin"},
      {{"--help", "extra"}, "extra"},
      {{"--version", "--help"}, "--help"},
      {{"line\nbreak"}, "line\\x0abreak"},
  };
  for (const auto& c : cases) {
    Answer a = ask(c.words);
    EXPECT_EQ(a.status, 2) << c.named;
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, std::string("Input2ModelData: ") + c.named +
                         ": unexpected argument: the program takes none (see --help)\n");
  }
}

}  // namespace
}  // namespace i2m
