#include "format/grid_description.h"

#include "common/listout.h"
#include "format/work_records.h"

namespace i2m {

std::string grid_description_text(int32_t nz, std::span<const float> pr, const Kgds& kgds) {
  std::string t = ListLine().integer(nz).text(" => Number of Levels").str();
  t += ListLine().text("Pressure in Pa").str();
  // Top level first.
  for (std::size_t k = pr.size(); k >= 1; --k) t += ListLine().real(100.0f * pr[k - 1]).str();
  for (int n = 1; n <= 11; ++n)
    t += ListLine().integer(kgds[n - 1]).text("kgds(" + std::to_string(n) + ")").str();
  // The format pairs element 20 with the label of the twelfth.
  t += ListLine().integer(kgds[19]).text("kgds(12)").str();
  t += ListLine().str();
  t += ListLine().text("Fields names and writing order").str();
  t += ListLine().str();
  t += ListLine().text("        3D ").str();
  t += ListLine().text("first written record: botton of the atmosphere").str();
  for (std::string_view label : kFieldLabels) t += ListLine().text(label).str();
  t += ListLine().str();
  t += ListLine().text("        2D").str();
  for (std::string_view label : kSlotLabels) t += ListLine().text(label).str();
  return t;
}

}  // namespace i2m
