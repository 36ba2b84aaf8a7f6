// Missing data seen from outside: a stop exits 3 and creates nothing; a
// repaired profile or soil slot still converts.
#include <gtest/gtest.h>
#include <string>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "format/constants.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::file_exists;
using testing::read_file;
using testing::run_binary;
using testing::ScopedTempDir;
using testing::write_file;

constexpr std::size_t kNxy = 12;  // the 4 x 3 grid of these cases

struct Stop {
  const char* what;
  void (*spoil)(SampleCase&);
  const char* last_lines;  // the end of the console output
  const char* err;         // what standard error says after the program's name
};

TEST(DataStop, EndsWithItsMessageStatusThreeAndNoOutput) {
  const Stop stops[] = {
      {"height at level 2", [](SampleCase& c) { c.ht[kNxy] = kUpstreamFlag; },
       " Check for any missing data\n Height data missing at level:    975.000000    \n",
       "data stop: geopotential height missing at grid point (1, 1), level 2 (975 hPa)"},
      {"temperature before a later height",
       [](SampleCase& c) {
         c.tp[0] = kUpstreamFlag;
         c.ht[kNxy] = kUpstreamFlag;
       },
       " Check for any missing data\n Temperature data missing at level:    1000.00000    \n",
       "data stop: temperature missing at grid point (1, 1), level 1 (1000 hPa)"},
      {"zonal wind", [](SampleCase& c) { c.uw[2 * kNxy] = kUpstreamFlag; },
       " Check for any missing data\n U-wind data missing at level:    950.000000    \n",
       "data stop: zonal wind missing at grid point (1, 1), level 3 (950 hPa)"},
      {"specific humidity", [](SampleCase& c) { c.q[0] = kUpstreamFlag; },
       " Check for any missing data\n Spec. Humid. data missing at level:    1000.00000    \n",
       "data stop: specific humidity missing at grid point (1, 1), level 1 (1000 hPa)"},
      // Level nz - 5 is the highest the file carries q for; only the five above it are zero-filled.
      {"specific humidity at level nz - 5", [](SampleCase& c) { c.q[kNxy] = kUpstreamFlag; },
       " Check for any missing data\n Spec. Humid. data missing at level:    975.000000    \n",
       "data stop: specific humidity missing at grid point (1, 1), level 2 (975 hPa)"},
      {"humidity in the middle of the profile", [](SampleCase& c) { c.rh[3 * kNxy] = kUpstreamFlag; },
       " Check for any missing data\n RH data missing at level:    925.000000    \n"
       " Calling RH patch.\n RH patch did not work.\n",
       "data stop: relative humidity missing at grid point (1, 1) between present levels, level 4 (925 hPa)"},
  };
  for (const Stop& s : stops) {
    ScopedTempDir dir;
    SampleCase c = clean_case(4, 3, 7);
    s.spoil(c);
    write_case(c, ".", "anl.bin");
    write_file("anl.bin.MULwrk", "earlier");
    const std::string input = read_file("anl.bin");
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 3) << s.what;
    EXPECT_EQ(r.err, std::string("Input2ModelData: ") + s.err + "\n") << s.what;
    // The stop comes right after the reading of the input, before any
    // output: nothing stands between the input's line and the check's.
    const std::string open = " OPEN FILE anl.bin\n";
    ASSERT_NE(r.out.find(open), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find(open)), open + s.last_lines) << s.what;
    EXPECT_EQ(read_file("anl.bin.MULwrk"), "earlier");
    EXPECT_FALSE(file_exists("anl.bin.MULwrk.gdsinfo"));
    EXPECT_EQ(read_file("anl.bin"), input);
    testing::expect_only_case_files({"anl.bin.MULwrk"});
  }
}

TEST(DataStop, RepairedProfileAndSoilStillConvert) {
  ScopedTempDir dir;
  SampleCase c = clean_case(4, 3, 7);
  c.rh[6 * kNxy] = kUpstreamFlag;  // top level: copied from the one below
  c.soilm34[0] = -99999.0f;        // slots 10 and 12: copied from slot 8
  c.ht[5] = kUpstreamFlag;         // away from (1, 1): never stops
  c.rh[3] = kUpstreamFlag;         // nor calls the patch
  write_case(c, ".", "anl.bin");
  auto r = run_binary(converter_path(), "anl.bin\n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" Check for any missing data\n"
                       " RH data missing at level:    800.000000    \n"
                       " Calling RH patch.\n"
                       " checking RH at lev=    850.000000    \n"
                       " Copying         850  mb to         800  mb.\n"
                       " going to use nsfcfld=           12\n"
                       " SURFACE DATA MISSING...           10\n"
                       " filling soil moisture data...\n"
                       " SURFACE DATA MISSING...           12\n"
                       " filling soil moisture data...\n"),
            std::string::npos)
      << r.out;
  const std::string work = read_file("anl.bin.MULwrk");
  ASSERT_EQ(work.size(), (5u * 7 + 12) * 48);
  auto record = [&](std::size_t n) { return work.substr((n - 1) * 48, 48); };
  EXPECT_EQ(record(2 * 7 + 1).substr(20, 4), std::string("\x80\x4f\xc3\xc7", 4));  // ht (6, 1): -99999
  EXPECT_EQ(record(3 * 7 + 1).substr(12, 4), std::string("\x80\x4f\xc3\xc7", 4));  // q (4, 1) of it
  EXPECT_EQ(record(5 * 7 + 10), record(5 * 7 + 8));
  EXPECT_EQ(record(5 * 7 + 12), record(5 * 7 + 8));
}

}  // namespace
}  // namespace i2m
