#include "grib2input/read/grib_source.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <eccodes.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "common/failure.h"
#include "format/constants.h"
#include "grib2input/errors.h"

namespace i2m::grib {

namespace {

// ecCodes' own words, with the likely cause beside the two texts that do not
// say what is wrong with the file.
std::string decode_error(int err) {
  std::string s = codes_get_error_message(err);
  if (err == CODES_IO_PROBLEM)
    s += " (the file ends inside a message or a message's length is wrong: the file is cut short or corrupt)";
  else if (err == CODES_OUT_OF_MEMORY)
    s += " (a message header asks for more memory than there is: the header is probably corrupt)";
  return s;
}

struct HandleDeleter {
  void operator()(codes_handle* h) const { codes_handle_delete(h); }
};
using Handle = std::unique_ptr<codes_handle, HandleDeleter>;

// One message being read, with the place it came from for messages.
class Message {
 public:
  Message(codes_handle* h, const std::string& file, std::size_t number)
      : h_(h), where_(file + ": message " + std::to_string(number)) {}
  Message(codes_handle* h, std::string where) : h_(h), where_(std::move(where)) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  const std::string& where() const { return where_; }

  bool has(const char* key) const { return codes_is_defined(h_, key) != 0; }

  long get_long(const char* key) const {
    long v = 0;
    check(codes_get_long(h_, key, &v), key);
    return v;
  }
  double get_double(const char* key) const {
    double v = 0;
    check(codes_get_double(h_, key, &v), key);
    return v;
  }
  std::string get_string(const char* key) const {
    char buf[256];
    std::size_t len = sizeof buf;
    check(codes_get_string(h_, key, buf, &len), key);
    return std::string(buf, len > 0 && buf[len - 1] == '\0' ? len - 1 : len);
  }
  // A long that may be absent, as the numbers of the other edition are.
  long get_long_or(const char* key, long dflt) const {
    long v = 0;
    return codes_get_long(h_, key, &v) == CODES_SUCCESS ? v : dflt;
  }

  void values(std::vector<double>& v) const {
    // Points that a bitmap marks as missing decode to the upstream flag.
    check(codes_set_double(h_, "missingValue", static_cast<double>(kUpstreamFlag)), "missingValue");
    std::size_t n = 0;
    check(codes_get_size(h_, "values", &n), "values");
    v.resize(n);
    check(codes_get_double_array(h_, "values", v.data(), &n), "values");
    v.resize(n);
  }

 private:
  void check(int err, const char* key) const {
    if (err != CODES_SUCCESS)
      throw ContentError(where_, std::string("key ") + key + ": " + decode_error(err));
  }
  codes_handle* h_;
  std::string where_;
};

// The header keys that tables match on, read once per message.
struct Keys {
  long edition = 0;
  std::string short_name, type_of_level;
  long level = 0;
  std::array<long, 3> code{};
  std::optional<std::array<double, 2>> layer;  // cm; filled on demand
  bool layer_read = false;
};

Keys read_keys(const Message& m) {
  Keys k;
  k.edition = m.get_long("editionNumber");
  k.short_name = m.get_string("shortName");
  k.type_of_level = m.get_string("typeOfLevel");
  k.level = m.get_long_or("level", -1);
  if (k.edition == 1) {
    k.code = {m.get_long_or("table2Version", -1), m.get_long_or("indicatorOfParameter", -1), -1};
  } else {
    k.code = {m.get_long_or("discipline", -1), m.get_long_or("parameterCategory", -1),
              m.get_long_or("parameterNumber", -1)};
  }
  return k;
}

// Depth of a fixed surface of a GRIB 2 message in cm, if coded.
std::optional<double> surface_cm(const Message& m, const char* factor_key, const char* value_key) {
  long factor = m.get_long_or(factor_key, LONG_MIN), value = m.get_long_or(value_key, LONG_MIN);
  if (factor == LONG_MIN || value == LONG_MIN || factor > 20 || factor < -20) return std::nullopt;
  return static_cast<double>(value) * std::pow(10.0, 2 - factor);
}

// The layer of a soil message: GRIB 1 codes top and bottom in cm, GRIB 2 as
// scaled values in m.
std::optional<std::array<double, 2>> read_layer(const Message& m, long edition) {
  if (edition == 1) {
    long top = m.get_long_or("topLevel", -1), bottom = m.get_long_or("bottomLevel", -1);
    if (top < 0 || bottom < 0) return std::nullopt;
    return std::array<double, 2>{static_cast<double>(top), static_cast<double>(bottom)};
  }
  auto top = surface_cm(m, "scaleFactorOfFirstFixedSurface", "scaledValueOfFirstFixedSurface");
  auto bottom = surface_cm(m, "scaleFactorOfSecondFixedSurface", "scaledValueOfSecondFixedSurface");
  if (!top || !bottom) return std::nullopt;
  return std::array<double, 2>{*top, *bottom};
}

bool same_cm(double a, double b) { return std::fabs(a - b) < 1e-6; }

bool matches(const Entry& e, Keys& k, const Message& m) {
  bool param = false;
  for (const Param& p : e.params) {
    if (!p.short_name.empty() ? p.short_name == k.short_name
                              : p.edition == k.edition && p.code[0] == k.code[0] && p.code[1] == k.code[1] &&
                                    (k.edition == 1 || p.code[2] == k.code[2]))
      param = true;
  }
  if (!param) return false;
  // A numbered soil layer is the message's level, however its type is coded.
  if (e.layer_number && *e.layer_number != k.level) return false;
  if (e.type_of_level == "*") return true;
  if (e.type_of_level != k.type_of_level) return false;
  if (e.level && *e.level != k.level) return false;
  if (e.layer && !e.layer_number) {
    if (!k.layer_read) {
      k.layer = read_layer(m, k.edition);
      k.layer_read = true;
    }
    if (!k.layer || !same_cm((*k.layer)[0], (*e.layer)[0]) || !same_cm((*k.layer)[1], (*e.layer)[1]))
      return false;
  }
  return true;
}

// The CDO command that puts ECMWF's native grids on a regular 0.25 degree
// latitude-longitude grid; empty for a grid it is not known for.
std::string regrid_command(const std::string& type, const std::string& path) {
  std::string op;
  if (type == "reduced_gg")
    op = "remapbil,r1440x721 -setgridtype,regular";
  else if (type == "regular_gg")
    op = "remapbil,r1440x721";
  else if (type == "sh")
    op = "remapbil,r1440x721 -sp2gp";
  else
    return {};
  std::filesystem::path out(path);
  out.replace_filename(out.stem().string() + "-ll.grb");
  return "cdo -f grb2 " + op + " " + path + " " + out.string();
}

const char* grid_name(const std::string& type) {
  if (type == "reduced_gg") return "a reduced Gaussian grid";
  if (type == "regular_gg") return "a regular Gaussian grid";
  return "spherical harmonics";
}

LatLonGrid read_grid(const Message& m, const std::string& path) {
  std::string type = m.get_string("gridType");
  if (type != "regular_ll") {
    std::string cdo = regrid_command(type, path);
    throw InputError(m.where() + ": grid type " + type +
                     "; only regular latitude-longitude grids (regular_ll) can be cut" +
                     (cdo.empty() ? ""
                                  : std::string("; it holds ") + grid_name(type) +
                                        ": regrid it first, for example: " + cdo));
  }
  if (m.get_long_or("jPointsAreConsecutive", 0) != 0 || m.get_long_or("alternativeRowScanning", 0) != 0)
    throw InputError(m.where() +
                     ": points stored column by column or in alternating rows; "
                     "only row by row scanning is read");
  auto micro = [&](const char* key) { return std::llround(m.get_double(key) * 1e6); };
  LatLonGrid g;
  g.ni = m.get_long("Ni");
  g.nj = m.get_long("Nj");
  g.lat_first = micro("latitudeOfFirstGridPointInDegrees");
  g.lat_last = micro("latitudeOfLastGridPointInDegrees");
  g.lon_first = micro("longitudeOfFirstGridPointInDegrees");
  g.lon_last = micro("longitudeOfLastGridPointInDegrees");
  g.i_negative = m.get_long("iScansNegatively") != 0;
  return g;
}

std::string valid_time(const Message& m) {
  return time_name(m.get_long("validityDate"), m.get_long("validityTime"));
}

std::string level_text(const Entry& e, float key) {
  if (e.pressure_levels) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g hPa", static_cast<double>(key));
    return buf;
  }
  return "its level";
}

}  // namespace

void scan_file(std::FILE* f, const std::string& path, const Table& table, ScanSink& sink) {
  std::size_t number = 0;
  MessageRef at{0, 0, -1, 0};
  for (;;) {
    sink.message(number + 1);
    std::optional<GribMessage> next = GribMessage::next(f, path, number + 1);
    if (!next) break;
    ++number;
    Message m(static_cast<codes_handle*>(next->h_), path, number);
    int64_t offset = next->offset();
    at = {0, number, offset, offset == at.offset ? at.part + 1 : 0};
    Keys k = read_keys(m);
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < table.entries.size(); ++i)
      if (matches(table.entries[i], k, m)) hits.push_back(i);
    sink.counted(!hits.empty());
    if (hits.empty()) continue;

    const Collected& c = sink.state();
    LatLonGrid g = read_grid(m, path);
    if (!c.has_grid)
      sink.grid(g);
    else if (!(g == c.grid))
      throw InputError(m.where() + ": its grid differs from that of the first message used");
    // Messages of another time than the first are only counted: the run
    // fails on them once every file has been seen.
    std::string time = valid_time(m);
    sink.time(time, m.where());
    if (time != c.valid_time) continue;

    for (std::size_t i : hits) {
      const Entry& e = table.entries[i];
      float key = 0;
      if (e.pressure_levels) {
        key = static_cast<float>(k.type_of_level == "isobaricInPa" ? k.level / 100.0 : k.level);
        if (!(key > 0))
          throw InputError(m.where() + ": pressure level " + std::to_string(k.level) + " (" +
                           k.type_of_level + ") is " + level_text(e, key) + "; a level must lie above 0 hPa");
      }
      if (c.by_entry[i].contains(key))
        throw InputError(m.where() + ": a second message for table line " + std::to_string(e.line) + " (" +
                         e.text + ") at " + level_text(e, key));
      sink.field(i, key, at);
    }
  }
  end_file(f);
  if (number == 0) throw ContentError(path, "holds no GRIB message");
}

GribMessage::~GribMessage() {
  if (h_) codes_handle_delete(static_cast<codes_handle*>(h_));
}

std::optional<GribMessage> GribMessage::next(std::FILE* f, const std::string& path, uint64_t number) {
  // NCEP packs fields such as u and v into one GRIB 2 message; each field
  // must come as a handle of its own.
  codes_grib_multi_support_on(nullptr);
  int err = CODES_SUCCESS;
  codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err);
  if (err != CODES_SUCCESS) {
    if (h) codes_handle_delete(h);
    throw ContentError(path, "message " + std::to_string(number) + ": " + decode_error(err));
  }
  if (!h) return std::nullopt;
  return GribMessage(h);
}

void GribMessage::values(const std::string& where, const LatLonGrid& g, std::vector<double>& out) const {
  Message(static_cast<codes_handle*>(h_), where).values(out);
  if (static_cast<int64_t>(out.size()) != g.ni * g.nj)
    throw InputError(where + ": " + std::to_string(out.size()) + " values for a grid of " +
                     std::to_string(g.ni) + " x " + std::to_string(g.nj) + " points");
}

int64_t GribMessage::offset() const { return Message(static_cast<codes_handle*>(h_), "").get_long("offset"); }

namespace {

int no_memory_status = 1, too_large_status = 1;
std::size_t machine_bytes = 0;

[[noreturn]] void allocation_failed(std::size_t n) {
  ::_exit(n > machine_bytes ? too_large_status : no_memory_status);
}

void* checked_malloc(const codes_context*, std::size_t n) {
  void* p = std::malloc(n);
  if (!p && n > 0) allocation_failed(n);
  return p;
}

void* checked_realloc(const codes_context*, void* old, std::size_t n) {
  void* p = std::realloc(old, n);
  if (!p && n > 0) allocation_failed(n);
  return p;
}

void plain_free(const codes_context*, void* p) { std::free(p); }

}  // namespace

void exit_when_allocation_fails(int no_memory, int too_large) {
  no_memory_status = no_memory;
  too_large_status = too_large;
  machine_bytes =
      static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  codes_context* ctx = codes_context_get_default();
  codes_context_set_memory_proc(ctx, checked_malloc, plain_free, checked_realloc);
  codes_context_set_persistent_memory_proc(ctx, checked_malloc, plain_free);
  codes_context_set_buffer_memory_proc(ctx, checked_malloc, plain_free, checked_realloc);
}

void end_file(std::FILE* f) { codes_grib_multi_support_reset_file(nullptr, f); }

std::string time_name(long date, long hhmm) {
  char buf[32];
  if (hhmm % 100 == 0)
    std::snprintf(buf, sizeof buf, "%08ld%02ld", date, hhmm / 100);
  else
    std::snprintf(buf, sizeof buf, "%08ld%04ld", date, hhmm);
  return buf;
}

}  // namespace i2m::grib
