// The control file's two written forms and the date file, read back by the
// reader the converter uses.
#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/fdio.h"
#include "common/open_nonblocking.h"
#include "format/control_file.h"
#include "support/temp_dir.h"

namespace i2m {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

ControlHead head() {
  ControlHead h;
  h.label = "gfs-2011101100";
  h.nx = 29;
  h.ny = 17;
  h.nz = 2;
  h.lat1 = 20000;
  h.lon1 = -30000;
  h.lat2 = 60000;
  h.lon2 = 40000;
  h.dlon = 2500;
  h.dlat = 2500;
  return h;
}

TEST(ControlFile, TextOfBothForms) {
  const std::vector<float> levels = {1000.0f, 9.61538506f};
  EXPECT_EQ(control_text(head(), levels),
            "gfs-2011101100\n29 17 2\n0\n20000\n-30000\n60000\n40000\n2500\n2500\n1000\n9.61538506\n");
  EXPECT_EQ(annotated_control_text(head(), levels),
            "gfs-2011101100\n"
            "29 17 2         nx ny nz\n"
            "0               gridtype: regular latitude-longitude\n"
            "20000           lat1: southern row (millidegrees)\n"
            "-30000          lon1: western column\n"
            "60000           lat2: northern row\n"
            "40000           lon2: eastern column\n"
            "2500            dlon: increment along a row\n"
            "2500            dlat: increment between rows\n"
            "1000            level 1 (hPa): the bottom\n"
            "9.615385        level 2 (hPa)\n");
}

// Levels that are no short decimal come back bit for bit from either form;
// the label is read as its first 20 bytes, blank-filled.
TEST(ControlFile, BothFormsReadBackExactly) {
  ScopedTempDir dir;
  const std::vector<float> levels = {1000.0f, 92.5f, 0.4f, 1.0f / 3.0f, 7e-5f, 9.61538506f};
  ControlHead h = head();
  h.nz = static_cast<int32_t>(levels.size());
  for (const std::string& label : {std::string("short"), std::string("a label of more than 20 bytes")}) {
    h.label = label;
    for (const std::string& text : {control_text(h, levels), annotated_control_text(h, levels)}) {
      write_file("c.txt", text);
      UniqueFd fd = open_regular_for_reading("c.txt");
      ControlReader r(fd.get(), "c.txt");
      const ControlHead got = r.read_head();
      std::vector<float> pr(levels.size());
      r.read_levels(pr.data(), got.nz);
      EXPECT_EQ(got.label, (label + std::string(20, ' ')).substr(0, kLabelWidth));
      EXPECT_EQ(got.nx, h.nx);
      EXPECT_EQ(got.ny, h.ny);
      EXPECT_EQ(got.nz, h.nz);
      EXPECT_EQ(got.gridtype, h.gridtype);
      EXPECT_EQ(got.lat1, h.lat1);
      EXPECT_EQ(got.lon1, h.lon1);
      EXPECT_EQ(got.lat2, h.lat2);
      EXPECT_EQ(got.lon2, h.lon2);
      EXPECT_EQ(got.dlon, h.dlon);
      EXPECT_EQ(got.dlat, h.dlat);
      for (std::size_t k = 0; k < levels.size(); ++k)
        EXPECT_EQ(std::bit_cast<uint32_t>(pr[k]), std::bit_cast<uint32_t>(levels[k])) << k;
    }
  }
}

TEST(ControlFile, DateReadsBackAsItsFirstEightCharacters) {
  ScopedTempDir dir;
  EXPECT_EQ(date_text("2011101100"), "2011101100\n");
  write_file("d.txt", date_text("2011101100"));
  UniqueFd fd = open_regular_for_reading("d.txt");
  EXPECT_EQ(read_date(fd.get(), "d.txt"), "20111011");
}

}  // namespace
}  // namespace i2m
