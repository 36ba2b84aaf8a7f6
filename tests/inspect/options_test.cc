#include "inspect/options.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.args), c.fault);
}

}  // namespace
}  // namespace i2m::inspect
