#include "convert/output/write_grid_description.h"

#include <string>
#include <utility>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "format/chain_names.h"
#include "format/grid_description.h"

namespace i2m {

namespace {

// The section of a latitude/longitude grid. Elements the grid does not use
// stay 0 so that the console line shows defined values.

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

}  // namespace

void write_grid_description(WorkFile& wf, std::string_view input_name, const RunConfig& cfg,
                            const WorkArrays& wa, std::ostream& out) {
  const std::string wanted = grid_description_name(wf.name);
  const std::string name(field_name(fit_field(wanted)));
  // A cut name has no blank left in its field and names no file.
  if (name.empty()) throw IoError(wanted, "cannot open for writing: name longer than 254 characters");
  StagedFile file(name, kConverterTemporaryTag);

  out << ListLine().text("calling get_fullgds with ").text(input_name).str();
  const Kgds g = fill_kgds(cfg);
  out << ListLine().text("back from get_fullgds").str();
  ListLine line3;
  line3.text("writing kgds ");
  for (int n = 0; n < 14; ++n) line3.integer(g[n]);
  out << line3.str();
  out << ListLine().text("GDS written to ").text(name).str();

  const std::string text = grid_description_text(cfg.nz, {wa.pr(), wa.nlev()}, g);
  write_all(file.fd(), text.data(), text.size(), name);
  file.finish();
  wf.gds = std::move(file);
}

}  // namespace i2m
