#include "checks/checked.h"

#include "inspect/checks/content_checks.h"
#include "inspect/input/gdsinfo.h"
#include "support/temp_dir.h"

namespace i2m::inspect::testing {

ContentReport checked(const Fixture& f) {
  i2m::testing::ScopedTempDir dir;
  write_fixture(f, "fx.MULwrk");
  const GridInfo g = read_gdsinfo("fx.MULwrk.gdsinfo");
  const WorkRecords w = open_work_records("fx.MULwrk", g, "fx.MULwrk.gdsinfo");
  return check_content(g, "fx.MULwrk.gdsinfo", w);
}

std::vector<std::string> failures(const ContentReport& r) {
  std::vector<std::string> lines;
  for (const CheckResult& c : r.results)
    if (!c.passed) lines.push_back(describe(c));
  return lines;
}

}  // namespace i2m::inspect::testing
