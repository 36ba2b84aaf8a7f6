#include "convert/driver/run_configuration.h"

#include <string>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/listin.h"
#include "common/listout.h"
#include "common/namefield.h"

namespace i2m {

void read_run_configuration(RunConfig& cfg, WorkArrays& wa, std::ostream& out) {
  UniqueFd control = open_for_reading(kControlFile);
  ListReader r(control.get(), kControlFile);
  cfg.label = r.read_record(20, "the label");
  auto dims = r.read_integers({"nx", "ny", "nz"});
  cfg.nx = dims[0];
  cfg.ny = dims[1];
  cfg.nz = dims[2];
  cfg.gridtype = r.read_integer("gridtype");
  cfg.lat1 = r.read_integer("lat1");
  cfg.lon1 = r.read_integer("lon1");
  cfg.lat2 = r.read_integer("lat2");
  cfg.lon2 = r.read_integer("lon2");
  cfg.dlon = r.read_integer("dlon");
  cfg.dlat = r.read_integer("dlat");

  wa = make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
  for (int32_t k = 1; k <= cfg.nz; ++k)
    wa.pr()[k - 1] = r.read_real("level " + std::to_string(k) + " of " + std::to_string(cfg.nz));
  close_checked(control, kControlFile);

  out << ListLine().text("using hardwired stuff! ").integer(cfg.nx).integer(cfg.ny).integer(cfg.nz).str();
  ListLine levels;
  for (std::size_t k = 0; k < wa.nlev(); ++k) levels.real(wa.pr()[k]);
  out << levels.str();
  out << ListLine().text(before_blank(cfg.label)).str();

  UniqueFd date = open_for_reading(kDateFile);
  ListReader d(date.get(), kDateFile);
  cfg.adate = d.read_text(8, "the date");
  close_checked(date, kDateFile);

  // Every later stage works at grid point (1, 1); a grid without it cannot be converted.
  if (cfg.nx < 1 || cfg.ny < 1)
    throw ContentError(kControlFile, "grid of " + std::to_string(cfg.nx) + " x " + std::to_string(cfg.ny) +
                                         " points: nx and ny must be at least 1");
}

}  // namespace i2m
