#include "inspect/driver/options.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "common/failure.h"
#include "format/chain_names.h"
#include "format/exit_status.h"

namespace i2m::inspect {
namespace {

std::string fault_of(const std::vector<std::string>& args) {
  try {
    parse_options(args);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "no fault";
}

TEST(ParseOptions, FilesAndTheirDefault) {
  Options o = parse_options({"a.MULwrk"});
  EXPECT_EQ(o.work_path, "a.MULwrk");
  EXPECT_EQ(o.gds_path, "a.MULwrk.gdsinfo");
  EXPECT_FALSE(o.check_only || o.json || o.point || o.latlon || o.help);
  o = parse_options({"--", "-odd", "g"});
  EXPECT_EQ(o.work_path, "-odd");
  EXPECT_EQ(o.gds_path, "g");
  EXPECT_TRUE(parse_options({"-c", "a"}).check_only);
  EXPECT_TRUE(parse_options({"a", "--check"}).check_only);
  EXPECT_TRUE(parse_options({"-j", "a"}).json);
  EXPECT_TRUE(parse_options({"--json", "--check", "a"}).json);
  // Help ends the reading of the command line.
  EXPECT_TRUE(parse_options({"--help", "--nonsense"}).help);
  EXPECT_TRUE(parse_options({"--version", "--nonsense"}).version);
}

TEST(ParseOptions, HelpNamesTheDefaultAndTheStatusesAsTheHomesDo) {
  const std::string help = kUsage;
  const std::pair<int, const char*> statuses[] = {
      {inspect_status::kOk, "every check passes"},
      {inspect_status::kFailed, "the files can be read but a check fails"},
      {inspect_status::kTrouble, "trouble"},
  };
  for (const auto& [status, says] : statuses)
    EXPECT_NE(help.find("\n  " + std::to_string(status) + "  " + says), std::string::npos) << says;
  EXPECT_NE(help.find("GDSINFO_FILE defaults to " + grid_description_name("WORK_FILE") + "."),
            std::string::npos);
}

TEST(ParseOptions, EveryFormOfAValue) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-p", "2,3", "a"}, {"-p2,3", "a"}, {"--point", "2,3", "a"}, {"a", "--point=2,3"}}) {
    const Options o = parse_options(args);
    ASSERT_TRUE(o.point);
    EXPECT_EQ(o.point->i, 2);
    EXPECT_EQ(o.point->j, 3);
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"-l", "-45.5,-9.25", "a"},
                                                                {"-l-45.5,-9.25", "a"},
                                                                {"--latlon", "-45.5,-9.25", "a"},
                                                                {"--latlon=-45.5,-9.25", "a"}}) {
    const Options o = parse_options(args);
    ASSERT_TRUE(o.latlon);
    EXPECT_EQ(o.latlon->first, -45.5);
    EXPECT_EQ(o.latlon->second, -9.25);
  }
}

TEST(ParseOptions, CompareAndItsTolerances) {
  const Options o = parse_options({"--compare", "--tolerance", "abs=0.5", "a", "--tolerance=tp:rel=1e-6", "b",
                                   "--tolerance=tp:abs=0.01", "--json"});
  EXPECT_TRUE(o.compare && o.json);
  EXPECT_EQ(o.work_path, "a");
  EXPECT_EQ(o.gds_path, "a.gdsinfo");
  EXPECT_EQ(o.other_work_path, "b");
  EXPECT_EQ(o.other_gds_path, "b.gdsinfo");
  EXPECT_EQ(o.tolerances.text(), "abs=0.5 tp:abs=0.01,rel=1e-06");
  // A field's tolerance replaces the whole file's for that field.
  EXPECT_EQ(o.tolerances.of(0).abs, 0.5);
  EXPECT_EQ(o.tolerances.of(4).abs, 0.01);
  EXPECT_EQ(o.tolerances.of(4).rel, 1e-6);
  EXPECT_TRUE(parse_options({"--compare", "a", "b"}).tolerances.of(0).exact());
  for (const char* bad : {"abs", "abs=", "abs=-1", "abs=nan", "abs=1x", "max=1", "tp:", ":abs=1"}) {
    EXPECT_TRUE(
        fault_of({"--compare", std::string("--tolerance=") + bad, "a", "b"})
            .starts_with(bad[0] == ':' ? "--tolerance: no field ''" : "--tolerance needs abs=X or rel=Y"))
        << bad;
  }
}

TEST(ParseOptions, Faults) {
  const struct {
    std::vector<std::string> args;
    std::string fault;
  } cases[] = {
      {{}, "no work file given"},
      {{"a", "b", "c"}, "too many files: 'c'"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"--pointy=1,1", "a"}, "unknown option '--pointy=1,1'"},
      {{"a", "-p"}, "option '-p' needs a value"},
      {{"-p", "0,1", "a"}, "--point needs I,J: two grid indices from 1, not '0,1'"},
      {{"-p", "1", "a"}, "--point needs I,J: two grid indices from 1, not '1'"},
      {{"-p", "1,2x", "a"}, "--point needs I,J: two grid indices from 1, not '1,2x'"},
      {{"-l", "91,0", "a"}, "--latlon needs LAT,LON in degrees, LAT from -90 to 90, not '91,0'"},
      {{"-l", "nan,0", "a"}, "--latlon needs LAT,LON in degrees, LAT from -90 to 90, not 'nan,0'"},
      {{"-l", "0,inf", "a"}, "--latlon needs LAT,LON in degrees, LAT from -90 to 90, not '0,inf'"},
      {{"-p", "1,1", "-l", "0,0", "a"}, "--point and --latlon cannot be combined"},
      {{"-c", "-p", "1,1", "a"}, "--check prints nothing; it takes no point"},
      {{"--json", "-l", "0,0", "a"}, "--json reports the whole file; it takes no point"},
      {{"--compare", "a"}, "--compare needs two work files, WORK_A and WORK_B"},
      {{"--compare", "a", "b", "c"}, "--compare needs two work files, WORK_A and WORK_B"},
      {{"--compare", "-c", "a", "b"}, "--compare takes no --check, --point or --latlon"},
      {{"--tolerance=abs=1", "a"}, "--tolerance is for --compare"},
      {{"--compare", "--tolerance=rh:abs=1", "a", "b"},
       "--tolerance: no field 'rh'; the fields are uw vw ht qnew2 tp lsm mslp psfc topo soilt1 soilm1 soilt2"
       " soilm2 soilt3 soilm3 soilt4 soilm4"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.args), c.fault);
}

}  // namespace
}  // namespace i2m::inspect
