// The C++ programs' names and statuses are the chain's: their homes hold
// exactly the rows of the shared table that the C++ side spells, as the
// Python side's test holds chain.py to the Python rows.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "format/chain_names.h"
#include "format/exit_status.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using Row = std::tuple<std::string, std::string, std::string>;  // kind, key, value

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// The table's rows whose sides name c++; a line that is not four fields fails.
std::vector<Row> table_rows() {
  std::vector<Row> rows;
  for (const std::string& line : split(testing::read_file(I2M_FORMAT_TESTS_DIR "/chain_names.tsv"), '\n')) {
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() != 4) {
      ADD_FAILURE() << "not kind, key, value and sides: " << line;
      continue;
    }
    for (const std::string& side : split(f[3], ','))
      if (side == "c++") rows.emplace_back(f[0], f[1], f[2]);
  }
  return rows;
}

Row status(const std::string& key, int value) { return {"status", key, std::to_string(value)}; }

// What the homes hold, as rows of the table.
std::set<Row> home_rows() {
  return {
      {"file", "control", std::string(kControlFileName)},
      {"file", "date", std::string(kDateFileName)},
      {"file", "standard_input", std::string(kStandardInputFileName)},
      {"file", "field", field_file_name("{time}")},
      {"tag", "output", std::string(kOutputTag)},
      {"suffix", "grid_description", std::string(kGridDescriptionSuffix)},
      {"temporary", "Input2ModelData", std::string(kConverterTemporaryTag)},
      {"temporary", "grib2input", std::string(kFrontEndTemporaryTag)},
      status("Input2ModelData.complete", converter_status::kComplete),
      status("Input2ModelData.memory", converter_status::kMemory),
      status("Input2ModelData.io", converter_status::kIo),
      status("Input2ModelData.data_stop", converter_status::kDataStop),
      status("grib2input.ok", front_end_status::kOk),
      status("grib2input.memory", front_end_status::kMemory),
      status("grib2input.trouble", front_end_status::kTrouble),
      status("inspect_work_file.ok", inspect_status::kOk),
      status("inspect_work_file.failed", inspect_status::kFailed),
      status("inspect_work_file.trouble", inspect_status::kTrouble),
  };
}

TEST(ChainNames, TheHomesHoldTheTablesCppRowsAndNoOther) {
  const std::vector<Row> rows = table_rows();
  const std::set<Row> table(rows.begin(), rows.end());
  EXPECT_EQ(table.size(), rows.size()) << "a row twice";
  EXPECT_EQ(home_rows(), table);
}

TEST(ChainNames, TheNamesFollowFromTheFieldFile) {
  const std::string work = work_file_name(field_file_name("2011101100"));
  EXPECT_EQ(work, "fields_2011101100.bin.MULwrk");
  EXPECT_EQ(grid_description_name(work), "fields_2011101100.bin.MULwrk.gdsinfo");
}

}  // namespace
}  // namespace i2m
