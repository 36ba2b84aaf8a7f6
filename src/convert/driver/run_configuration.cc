#include "convert/driver/run_configuration.h"

#include <string>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/listout.h"
#include "common/namefield.h"
#include "common/open_nonblocking.h"
#include "format/control_file.h"

namespace i2m {

void read_run_configuration(RunConfig& cfg, WorkArrays& wa, std::ostream& out) {
  UniqueFd control = open_regular_for_reading(kControlFile);
  ControlReader r(control.get(), kControlFile);
  static_cast<ControlHead&>(cfg) = r.read_head();
  wa = make_work_arrays(cfg.nx, cfg.ny, cfg.nz);
  r.read_levels(wa.pr(), cfg.nz);
  close_checked(control, kControlFile);

  out << ListLine().text("using hardwired stuff! ").integer(cfg.nx).integer(cfg.ny).integer(cfg.nz).str();
  ListLine levels;
  for (std::size_t k = 0; k < wa.nlev(); ++k) levels.real(wa.pr()[k]);
  out << levels.str();
  out << ListLine().text(before_blank(cfg.label)).str();

  UniqueFd date = open_regular_for_reading(kDateFile);
  cfg.adate = read_date(date.get(), kDateFile);
  close_checked(date, kDateFile);

  // Every later stage works at grid point (1, 1); a grid without it cannot be converted.
  if (cfg.nx < 1 || cfg.ny < 1)
    throw ContentError(kControlFile, "grid of " + std::to_string(cfg.nx) + " x " + std::to_string(cfg.ny) +
                                         " points: nx and ny must be at least 1");
  // A negative count would read no level and describe a grid of minus levels.
  if (cfg.nz < 0) throw ContentError(kControlFile, std::to_string(cfg.nz) + " levels: nz must be at least 0");
}

}  // namespace i2m
