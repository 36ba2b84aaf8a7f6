#include "driver/conv2model.h"

#include "checks/check_missing_data.h"
#include "checks/complete_surface_fields.h"
#include "driver/run_configuration.h"
#include "input/read_input_fields.h"
#include "output/grid_description.h"
#include "output/surface_report.h"
#include "output/work_file.h"
#include "thermo/derive_specific_humidity.h"

namespace i2m {

void conv2model(const std::string& inpath, const std::string& /*secondline*/, std::ostream& out) {
  RunConfig cfg;
  WorkArrays wa;
  read_run_configuration(cfg, wa, out);
  read_input_fields(inpath, cfg, wa, out);
  check_missing_data(cfg, wa, out);
  complete_surface_fields(cfg, wa, out);
  derive_specific_humidity(cfg, wa);
  WorkFile wf = open_work_file(inpath, cfg.nx, cfg.ny, out);
  write_grid_description(wf.name, inpath, cfg, wa, out);
  write_work_records(wf, cfg, wa, out);
  report_surface_values(cfg, wa, out);
  close_work_file(wf);
  wa.release();
}

}  // namespace i2m
