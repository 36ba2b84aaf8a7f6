#include "grib2input/driver/entry.h"

#include <csignal>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "common/failure.h"
#include "common/report.h"
#include "common/temporaries.h"
#include "common/version.h"
#include "format/control_file.h"
#include "format/exit_status.h"
#include "grib2input/decode/collect.h"
#include "grib2input/decode/cores.h"
#include "grib2input/decode/decode_fields.h"
#include "grib2input/driver/options.h"
#include "grib2input/driver/plan.h"
#include "grib2input/errors.h"
#include "grib2input/read/assemble.h"
#include "grib2input/read/list_times.h"
#include "grib2input/read/table.h"
#include "grib2input/read/table_file.h"
#include "grib2input/write/case_writer.h"

namespace i2m::grib {

namespace {

constexpr const char* kProgram = "grib2input";

std::string deg(int64_t micro) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(micro) / kMicro);
  return buf;
}

std::string default_label(const std::string& table, const std::string& time) {
  std::string label = std::filesystem::path(table).stem().string() + "-" + time;
  for (char& ch : label)
    if (ch == ' ' || static_cast<unsigned char>(ch) < ' ') ch = '_';
  return label.substr(0, utf8_prefix(label, kLabelWidth));
}

void report(std::ostream& out, const Collected& c, const Assembled& a, const CaseFiles& f) {
  const Cut& w = c.cut;
  out << kProgram << ": " << c.messages << " GRIB messages read, " << c.used << " used; window "
      << deg(w.lat_south) << " to " << deg(w.lat_north) << " N, " << deg(w.lon_west) << " to "
      << deg(w.lon_east) << " E: " << w.ny() << " rows x " << w.nx() << " columns\n";
  out << "grid: " << c.grid.ni << " x " << c.grid.nj << " points; the window's " << w.nx() << " x " << w.ny()
      << " points are " << deg(w.dlon) << " x " << deg(w.dlat) << " degrees apart\n";
  out << "valid time: " << c.valid_time << "\n";
  out << "levels (" << a.levels.size() << ", hPa):";
  for (float p : a.levels) out << ' ' << p;
  out << "\n";
  for (const std::string& n : a.notes) out << "note: " << n << "\n";
  out << "wrote " << f.fields << " (" << f.records << " records), " << f.control << ", " << f.date << ", "
      << f.stdin_lines << "\n";
}

}  // namespace

int grib2input(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // A closed pipe on standard output is a write failure to report, not a
  // silent end by SIGPIPE that would leave the case's temporaries behind.
  std::signal(SIGPIPE, SIG_IGN);
  // Past the file size limit (ulimit -f) a write fails with EFBIG and is
  // reported as the write failure it is, instead of SIGXFSZ ending the
  // decoding child as if the input had crashed it.
  std::signal(SIGXFSZ, SIG_IGN);
  install_signal_cleanup();
  const Report end(kProgram, out, err);
  try {
    Options o = parse_options(argc, argv);
    if (o.help || o.version) {
      if (o.help)
        out << kUsage;
      else
        out << kProgram << ' ' << kVersion << '\n';
      out.flush();
      return out ? front_end_status::kOk : front_end_status::kTrouble;
    }
    if (o.list_times)
      return end.finish(list_times(o.files, out) ? front_end_status::kOk : front_end_status::kTrouble,
                        front_end_status::kTrouble);
    const std::string table_path = table_file(o.table);
    Table table = read_table(table_path);
    if (o.check_options) return front_end_status::kOk;
    Progress progress;
    if (o.verbosity == Verbosity::kVerbose)
      progress = [&out](const std::string& line) { out << kProgram << ": " << line << '\n' << std::flush; };
    const unsigned threads = o.threads.value_or(usable_cores());
    std::vector<InputFile> inputs;
    Collected c = collect(o.files, table, o.window, threads, inputs, progress);
    if (o.plan) {
      // The levels each field has, whatever --levels chooses of them.
      write_plan(out, table_path, c, assemble(table, c, LevelOptions{}), o.levels);
      return end.finish(front_end_status::kOk, front_end_status::kTrouble);
    }
    Assembled a = assemble(table, c, o.levels);
    if (!a.dropped.empty()) {
      err << kProgram << ": " << a.dropped << "\n";
      err.flush();
    }
    std::string label = o.label.value_or(default_label(o.table, c.valid_time));
    const std::vector<NodeId> records = record_sequence(a);
    auto fill = [&](const RecordWriter& w) {
      decode_fields(
          inputs, table, c, a, records, [&w](std::size_t r, const FieldStore::Fill& f) { w.write(r, f); },
          threads, progress);
    };
    StagedCase staged(o.output, label, c.valid_time, c.cut, a, fill);
    // Said before the renames, which nothing may hold up.
    if (o.verbosity != Verbosity::kQuiet) report(out, c, a, staged.files());
    staged.put_in_place();
    return end.finish(front_end_status::kOk, front_end_status::kTrouble);
  } catch (const UsageError& e) {
    return end.usage(e, front_end_status::kTrouble);
  } catch (const std::bad_alloc&) {
    return end.fail(kMemoryMessage, front_end_status::kMemory);
  } catch (const std::length_error&) {
    return end.fail(kMemoryMessage, front_end_status::kMemory);
  } catch (const MemoryError& e) {
    return end.fail(e.what(), front_end_status::kMemory);
  } catch (const FileFault& e) {
    return end.fail(e.what(), front_end_status::kTrouble);
  } catch (const InputError& e) {
    return end.fail(e.what(), front_end_status::kTrouble);
  }
}

}  // namespace i2m::grib
