// An input field file that does not match its control file converts as
// before but is named on standard error; one that changes while it is read
// is an error, not a mix of old and new records.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "convert/e2e/case_fixture.h"
#include "convert/e2e/fault_fixture.h"
#include "format/chain_names.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::clean_case;
using testing::converter_path;
using testing::expect_earlier_outputs;
using testing::expect_only_case_files;
using testing::plant_earlier_outputs;
using testing::report;
using testing::run_binary;
using testing::run_with_fault;
using testing::ScopedTempDir;
using testing::write_file;

// The file of one case read with the control file of another: three levels
// are 28 records (no specific humidity below five), two levels read 23.
TEST(InputMismatch, SmallerGridOrFewerLevelsAreNamed) {
  const struct {
    const char* what;
    SampleCase file, control;
    const char* warning;
  } cases[] = {
      {"one level fewer", clean_case(4, 3, 3), clean_case(4, 3, 2),
       "anl.bin: 280 bytes after record 23, the last one read; the control file may list fewer levels than "
       "the "
       "file holds"},
      {"rows one shorter", clean_case(4, 3, 2), clean_case(3, 3, 2),
       "anl.bin: record 1: payload of 48 bytes is longer than a field of 4 x nx x ny = 36 bytes; the control "
       "file's grid may be smaller than the file's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    write_case(c.file, ".", "anl.bin");
    write_file(kControlFileName, control_file_text(c.control));
    auto r = run_binary(converter_path(), "anl.bin\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Input2ModelData: warning: " + std::string(c.warning) + "\n");
    expect_only_case_files({"anl.bin.MULwrk", "anl.bin.MULwrk.gdsinfo"});
  }
}

// The input field file is read twice: a first time whole, for its framing
// and the values at grid point (1, 1), then a piece at a time on its way
// into the work file (13 reads for the 4 x 3 x 2 case: each 3D field's two
// levels in one, each surface field in one). The shim changes it at some
// moment of that: by appending to it, or by writing a byte back in place,
// same size and same bytes, which only its modification time shows, or by
// doing that and putting its times back, which only its change time shows.
// Each time the run ends with status 2 naming the file, the earlier pair in
// place and no temporary left: at once within the first reading, else after
// the console's lines of the writing.
TEST(InputMismatch, InputChangedWhileReadIsAnError) {
  const struct {
    const char* what;
    std::vector<std::string> at;
    const char* console_end;
  } moments[] = {
      {"between two reads of the first record",
       {"I2M_FAULT_CALL=read", "I2M_FAULT_FILE=anl.bin", "I2M_FAULT_AT=2"},
       " OPEN FILE anl.bin\n"},
      {"between the readings (the work file's temporary created)",
       {"I2M_FAULT_CALL=open", "I2M_FAULT_AT=1"},
       " starting writes to unit1\n"},
      {"at the first piece",
       {"I2M_FAULT_CALL=preadv", "I2M_FAULT_FILE=anl.bin", "I2M_FAULT_AT=1"},
       " starting writes to unit1\n"},
      {"at the last piece",
       {"I2M_FAULT_CALL=preadv", "I2M_FAULT_FILE=anl.bin", "I2M_FAULT_AT=13"},
       " starting writes to unit1\n"},
  };
  for (const auto& m : moments)
    for (const char* change :
         {"I2M_FAULT_GROW=anl.bin", "I2M_FAULT_REWRITE=anl.bin", "I2M_FAULT_HIDE=anl.bin"}) {
      SCOPED_TRACE(std::string(m.what) + ", " + change);
      ScopedTempDir dir;
      write_case(clean_case(4, 3, 2), ".", "anl.bin");
      std::filesystem::last_write_time("anl.bin",
                                       std::filesystem::last_write_time("anl.bin") - std::chrono::hours(24));
      plant_earlier_outputs("anl.bin");
      // The change time ticks with the kernel's clock, which may be coarser
      // than the start of a run.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<std::string> fault = m.at;
      fault.push_back(change);
      auto r = run_with_fault("anl.bin\n\n", fault);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, report("anl.bin: changed while it was read (its size or times differ from when it was "
                              "opened); convert it again once it is complete"));
      EXPECT_EQ(testing::last_line(r.out), m.console_end);
      expect_earlier_outputs("anl.bin");
      expect_only_case_files({"anl.bin.MULwrk", "anl.bin.MULwrk.gdsinfo"});
    }
}

}  // namespace
}  // namespace i2m
