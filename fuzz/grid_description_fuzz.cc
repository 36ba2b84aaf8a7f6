// The grid description parser that inspect_work_file and the tests share: any
// text either gives a grid whose records fit the reader's arithmetic or ends
// in one LayoutError naming the file.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "format/constants.h"
#include "format/grid_description.h"
#include "format/layout_error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const i2m::GridInfo g = i2m::parse_gdsinfo(text, "g.gdsinfo");
    if (g.nx() < 1 || g.ny() < 1 || int64_t{g.nx()} * g.ny() > i2m::kMaxRecordBytes / 4) std::abort();
    for (float pa : g.pa)
      if (!std::isnormal(pa) || !(pa > 0.0f)) std::abort();
  } catch (const i2m::LayoutError& e) {
    i2m::fuzz::check_report(e.what(), "g.gdsinfo: ");
  }
  return 0;
}
