#include "output/grid_description.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/namefield.h"

namespace i2m {

namespace {

// Labels in work-file order: the name blank-filled to 26 characters, the unit.
constexpr const char* kLabels3d[] = {
    "Zonal wind                (m/s)",
    "Meridional wind           (m/s)",
    "Geopotential height       (m)",
    "Specific humidity         (kg/kg)",
    "Temperature               (K)",
};
constexpr const char* kLabels2d[] = {
    "Land-sea mask             ( )",
    "M S L Pressure            (hPa)",
    "Surface Pressure          (hPa)",
    "Topography                (m)",
    "Soil Temperature  layer 1 (K)",
    "Soil Moisture layer 1     (0-1)",
    "Soil Temperature  layer 2 (K)",
    "Soil Moisture layer 2     (0-1)",
    "Soil Temperature  layer 3 (K)",
    "Soil Moisture layer 3     (0-1)",
    "Soil Temperature  layer 4 (K)",
    "Soil Moisture layer 4     (0-1)",
};

// The unpacked GRIB edition 1 section of a latitude/longitude grid, from 1.
// Elements the grid does not use stay 0 so that the console line shows
// defined values.
using Kgds = std::array<int32_t, 20>;

Kgds fill_kgds(const RunConfig& cfg) {
  Kgds g{};
  g[0] = cfg.gridtype;
  g[1] = cfg.nx;
  g[2] = cfg.ny;
  g[3] = cfg.lat1;
  g[4] = cfg.lon1;
  g[5] = 128;  // direction increments given
  g[6] = cfg.lat2;
  g[7] = cfg.lon2;
  g[8] = cfg.dlon;
  g[9] = cfg.dlat;
  g[10] = 64;   // +i west to east, +j south to north, i fastest
  g[19] = 255;  // no vertical coordinates, no list of points per row
  return g;
}

std::string file_text(const Kgds& g, const RunConfig& cfg, const WorkArrays& wa) {
  std::string t = ListLine().integer(cfg.nz).text(" => Number of Levels").str();
  t += ListLine().text("Pressure in Pa").str();
  for (std::size_t k = wa.nlev(); k >= 1; --k) t += ListLine().real(100.0f * wa.pr()[k - 1]).str();
  for (int n = 1; n <= 11; ++n)
    t += ListLine().integer(g[n - 1]).text("kgds(" + std::to_string(n) + ")").str();
  // The format pairs element 20 with the label of the twelfth.
  t += ListLine().integer(g[19]).text("kgds(12)").str();
  t += ListLine().str();
  t += ListLine().text("Fields names and writing order").str();
  t += ListLine().str();
  t += ListLine().text("        3D ").str();
  t += ListLine().text("first written record: botton of the atmosphere").str();
  for (const char* label : kLabels3d) t += ListLine().text(label).str();
  t += ListLine().str();
  t += ListLine().text("        2D").str();
  for (const char* label : kLabels2d) t += ListLine().text(label).str();
  return t;
}

}  // namespace

void write_grid_description(WorkFile& wf, std::string_view inpath, const RunConfig& cfg, const WorkArrays& wa,
                            std::ostream& out) {
  const std::string wanted = wf.name + ".gdsinfo";
  const std::string name(field_name(fit_field(wanted)));
  // A cut name has no blank left in its field and names no file.
  if (name.empty()) throw IoError(wanted, "cannot open for writing: name longer than 254 characters");
  StagedFile file(name);

  out << ListLine().text("calling get_fullgds with ").text(field_name(inpath)).str();
  const Kgds g = fill_kgds(cfg);
  out << ListLine().text("back from get_fullgds").str();
  ListLine line3;
  line3.text("writing kgds ");
  for (int n = 0; n < 14; ++n) line3.integer(g[n]);
  out << line3.str();
  out << ListLine().text("GDS written to ").text(name).str();

  const std::string text = file_text(g, cfg, wa);
  write_all(file.fd(), text.data(), text.size(), name);
  file.finish();
  wf.gds = std::move(file);
}

}  // namespace i2m
