#include "convert/driver/conv2model.h"

#include "common/namefield.h"
#include "convert/checks/check_missing_data.h"
#include "convert/checks/complete_surface_fields.h"
#include "convert/driver/run_configuration.h"
#include "convert/driver/stage_timer.h"
#include "convert/input/read_input_fields.h"
#include "convert/output/surface_report.h"
#include "convert/output/work_file.h"
#include "convert/output/write_grid_description.h"

namespace i2m {

void conv2model(const std::string& inpath, const std::string& /*secondline*/, std::ostream& out,
                std::ostream& err) {
  // The input field file's name, from which the output files' names are made.
  const std::string_view name = field_name(inpath);
  RunConfig cfg;
  WorkArrays wa;
  InputFields in;
  WorkFile wf;
  I2M_STAGE("read_run_configuration", read_run_configuration(cfg, wa, out));
  // Everything that decides the run is read here; the fields themselves are
  // read a second time, a piece at a time, on their way into the work file.
  I2M_STAGE("read_input_fields", in = read_input_fields(name, cfg, wa, out, err));
  I2M_STAGE("check_missing_data", check_missing_data(cfg, wa, out));
  I2M_STAGE("complete_surface_fields", complete_surface_fields(cfg, wa, out));
  I2M_STAGE("open_work_file", wf = open_work_file(name, cfg.nx, cfg.ny, out));
  I2M_STAGE("write_grid_description", write_grid_description(wf, name, cfg, wa, out));
  I2M_STAGE("write_work_records", write_work_records(wf, cfg, in, wa, out));
  I2M_STAGE("report_surface_values", report_surface_values(cfg, wa, out));
  // The console is complete before the pair gives way, after which a signal
  // no longer ends the run and a stalled reader could hold it.
  out.flush();
  I2M_STAGE("close_work_file", close_work_file(wf));
  I2M_STAGE("release", wa.release());
}

}  // namespace i2m
