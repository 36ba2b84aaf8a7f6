#include "grib2input/driver/options.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/version.h"
#include "format/chain_names.h"
#include "format/exit_status.h"
#include "grib2input/driver/entry.h"
#include "grib2input/read/table_file.h"

namespace i2m::grib {
namespace {

// argv for the given words, after the program name.
struct Args {
  explicit Args(std::vector<std::string> words) : s(std::move(words)) {
    s.insert(s.begin(), "grib2input");
    for (std::string& w : s) p.push_back(w.data());
    p.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(s.size()); }
  char** argv() { return p.data(); }
  std::vector<std::string> s;
  std::vector<char*> p;
};

Options parse(std::vector<std::string> words) {
  Args a(std::move(words));
  return parse_options(a.argc(), a.argv());
}

TEST(Options, ReadsEveryOption) {
  Options o = parse({"-t", "gfs.table", "--window=-10,60.5,170,-170", "-l", "1000,850,500", "--fill",
                     "interpolate", "-o", "case", "-L", "my case", "--threads", "3", "a.grb", "b.grb"});
  EXPECT_EQ(o.table, "gfs.table");
  ASSERT_TRUE(o.window);
  EXPECT_EQ(o.window->south, -10);
  EXPECT_EQ(o.window->north, 60.5);
  EXPECT_EQ(o.window->west, 170);
  EXPECT_EQ(o.window->east, -170);
  EXPECT_EQ(o.levels.choice, LevelChoice::kList);
  EXPECT_EQ(o.levels.list, (std::vector<float>{1000, 850, 500}));
  EXPECT_EQ(o.levels.fill, Fill::kInterpolate);
  EXPECT_EQ(o.output, "case");
  EXPECT_EQ(o.label, "my case");
  EXPECT_EQ(o.threads, 3u);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.grb", "b.grb"}));
}

TEST(Options, DefaultsAndOptionsAfterFiles) {
  Options o = parse({"a.grb", "--table", "t", "-l", "all"});
  EXPECT_FALSE(o.window);
  EXPECT_EQ(o.levels.choice, LevelChoice::kAll);
  EXPECT_EQ(o.levels.fill, Fill::kError);
  EXPECT_EQ(o.output, ".");
  EXPECT_FALSE(o.label);
  EXPECT_FALSE(o.threads);
  EXPECT_EQ(o.files, std::vector<std::string>{"a.grb"});
  EXPECT_EQ(parse({"-t", "t", "--", "-odd.grb"}).files, std::vector<std::string>{"-odd.grb"});
  EXPECT_EQ(o.verbosity, Verbosity::kNormal);
  EXPECT_EQ(parse({"-t", "t", "-q", "a"}).verbosity, Verbosity::kQuiet);
  EXPECT_EQ(parse({"-t", "t", "--quiet", "a"}).verbosity, Verbosity::kQuiet);
  EXPECT_EQ(parse({"-t", "t", "-v", "a"}).verbosity, Verbosity::kVerbose);
  EXPECT_EQ(parse({"-t", "t", "--verbose", "a"}).verbosity, Verbosity::kVerbose);
}

TEST(Options, RefusesWhatItCannotUse) {
  struct Bad {
    std::vector<std::string> words;
    const char* says;
  };
  for (const Bad& b : std::vector<Bad>{
           {{"a.grb"}, "no mapping table"},
           {{"-t", "t"}, "no GRIB file"},
           {{"-t", "t", "-w", "1,2,3", "a"}, "four numbers"},
           {{"-t", "t", "-w", "60,20,0,10", "a"}, "south <= north"},
           {{"-t", "t", "-w", "1,2,x,4", "a"}, "\"x\" is not a number"},
           {{"-t", "t", "-l", "1000,,850", "a"}, "\"\" is not a number"},
           {{"-t", "t", "-l", "0", "a"}, "above 0 and below 10000 hPa"},
           {{"-t", "t", "-l", "1e300", "a"}, "above 0 and below 10000 hPa"},
           {{"-t", "t", "-w", "0,10,-400,10", "a"}, "within -360 to 360"},
           {{"-t", "t", "-f", "guess", "a"}, "use error, flag or interpolate"},
           {{"-t", "t", "-l", "1e-50", "a"}, "1e-50 hPa is 0 as a 4-byte float"},
           {{"-t", "t", "-L", "a label of more than twenty", "a"},
            "takes 27 bytes; the label field holds 20"},
           // 20 characters, 21 bytes: the label field counts bytes.
           {{"-t", "t", "-L", "Zürich 0.25 deg 00UT", "a"}, "takes 21 bytes"},
           {{"-t", "t", "-L", "tab\there", "a"}, "no control characters"},
           {{"-t", "t", "-j", "0", "a"}, "\"0\" is not a number of threads from 1 to 1024"},
           {{"-t", "t", "--threads", "1025", "a"}, "from 1 to 1024"},
           {{"-t", "t", "--threads", "-2", "a"}, "from 1 to 1024"},
           {{"-t", "t", "-j", "4x", "a"}, "from 1 to 1024"},
           {{"-t", "t", "-x", "a"}, "unknown option -x"},
           {{"-t", "t", "--colour", "a"}, "unknown option --colour"},
           {{"-t", "t", "a", "--window"}, "option --window needs a value"},
           {{"-t", "t", "-q", "-v", "a"}, "--quiet and --verbose exclude each other"},
       }) {
    try {
      parse(b.words);
      ADD_FAILURE() << "no error for " << b.words[0] << " ...";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

TEST(Options, UsageErrorsExitWithStatusTwoAndHelpWithZero) {
  std::ostringstream out, err;
  Args bad({"--fill", "guess"});
  EXPECT_EQ(grib2input(bad.argc(), bad.argv(), out, err), 2);
  EXPECT_EQ(err.str(),
            "grib2input: --fill: use error, flag or interpolate, not \"guess\"\n"
            "Try 'grib2input --help' for more information.\n");
  EXPECT_EQ(out.str(), "");

  for (const char* word : {"--help", "-h"}) {
    std::ostringstream hout, herr;
    Args help({word});
    EXPECT_EQ(grib2input(help.argc(), help.argv(), hout, herr), 0) << word;
    EXPECT_EQ(hout.str(), kUsage) << word;
    EXPECT_EQ(herr.str(), "") << word;
  }
}

TEST(Options, HelpNamesTheCaseAndTheStatusesAsTheHomesDo) {
  const std::string help = kUsage;
  const std::string ok = std::to_string(front_end_status::kOk),
                    trouble = std::to_string(front_end_status::kTrouble);
  for (const std::string& says : {
           "Writes " + std::string(kControlFileName) + ", " + kDateFileName + ", " +
               field_file_name("YYYYMMDDHH") + " and " + kStandardInputFileName + ";",
           "Input2ModelData < " + std::string(kStandardInputFileName) + "\n",
           ok + " case written",
           std::to_string(front_end_status::kMemory) + " out of memory",
           trouble + " bad usage",
           "--list-times " + ok + "\nevery file listed, " + trouble + " some file could not be",
       })
    EXPECT_NE(help.find(says), std::string::npos) << says;
}

TEST(Options, VersionAndCheckOptionsReadNoGribFile) {
  std::ostringstream out, err;
  Args version({"--version"});
  EXPECT_EQ(grib2input(version.argc(), version.argv(), out, err), 0);
  EXPECT_EQ(out.str(), std::string("grib2input ") + kVersion + "\n");

  // A shipped table by name, read but no GRIB file needed; an unknown name
  // lists the names there are.
  Args check({"--table", "gfs", "--window", "20,60,-30,40", "--check-options"});
  EXPECT_EQ(grib2input(check.argc(), check.argv(), out, err), 0);
  EXPECT_EQ(err.str(), "");
  Args unknown({"--table", "gfz", "--check-options"});
  EXPECT_EQ(grib2input(unknown.argc(), unknown.argv(), out, err), 2);
  EXPECT_NE(err.str().find("--table gfz: no shipped table of that name in "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("(there are: ecmwf, era5, gfs, ifs-open)"), std::string::npos) << err.str();
}

TEST(TableFile, NamesAreShippedTablesAndAnythingElseAPath) {
  EXPECT_EQ(table_file("ecmwf"), std::string(I2M_TABLE_DIR) + "/ecmwf.table");
  for (const char* path : {"gfs.table", "./gfs", "tables/gfs", "/etc/gfs", "g fs"})
    EXPECT_EQ(table_file(path), path);
}

}  // namespace
}  // namespace i2m::grib
