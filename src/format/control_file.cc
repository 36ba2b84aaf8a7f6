#include "format/control_file.h"

#include <charconv>
#include <cstdio>

namespace i2m {

namespace {

std::string annotated(const std::string& value, const std::string& remark) {
  std::string s = value;
  if (s.size() < 15) s.resize(15, ' ');
  return s + " " + remark + "\n";
}

// Shortest text that reads back as exactly v.
std::string shortest(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string dims(const ControlHead& h) {
  return std::to_string(h.nx) + " " + std::to_string(h.ny) + " " + std::to_string(h.nz);
}

}  // namespace

std::string control_text(const ControlHead& h, const std::vector<float>& levels) {
  std::string s = h.label + "\n" + dims(h) + "\n";
  for (int32_t v : {h.gridtype, h.lat1, h.lon1, h.lat2, h.lon2, h.dlon, h.dlat})
    s += std::to_string(v) + "\n";
  for (float p : levels) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g\n", static_cast<double>(p));
    s += buf;
  }
  return s;
}

std::string annotated_control_text(const ControlHead& h, const std::vector<float>& levels) {
  std::string s = h.label + "\n";
  s += annotated(dims(h), "nx ny nz");
  s += annotated(std::to_string(h.gridtype), "gridtype: regular latitude-longitude");
  s += annotated(std::to_string(h.lat1), "lat1: southern row (millidegrees)");
  s += annotated(std::to_string(h.lon1), "lon1: western column");
  s += annotated(std::to_string(h.lat2), "lat2: northern row");
  s += annotated(std::to_string(h.lon2), "lon2: eastern column");
  s += annotated(std::to_string(h.dlon), "dlon: increment along a row");
  s += annotated(std::to_string(h.dlat), "dlat: increment between rows");
  for (std::size_t k = 0; k < levels.size(); ++k)
    s += annotated(shortest(levels[k]),
                   "level " + std::to_string(k + 1) + " (hPa)" + (k == 0 ? ": the bottom" : ""));
  return s;
}

ControlHead ControlReader::read_head() {
  ControlHead h;
  h.label = list_.read_record(kLabelWidth, "the label");
  auto d = list_.read_integers({"nx", "ny", "nz"});
  h.nx = d[0];
  h.ny = d[1];
  h.nz = d[2];
  h.gridtype = list_.read_integer("gridtype");
  h.lat1 = list_.read_integer("lat1");
  h.lon1 = list_.read_integer("lon1");
  h.lat2 = list_.read_integer("lat2");
  h.lon2 = list_.read_integer("lon2");
  h.dlon = list_.read_integer("dlon");
  h.dlat = list_.read_integer("dlat");
  return h;
}

void ControlReader::read_levels(float* pr, int32_t nz) {
  for (int32_t k = 1; k <= nz; ++k)
    pr[k - 1] = list_.read_real("level " + std::to_string(k) + " of " + std::to_string(nz));
}

std::string date_text(std::string_view date) { return std::string(date) + "\n"; }

std::string read_date(int fd, std::string path) {
  ListReader d(fd, std::move(path));
  return d.read_text(kDateWidth, "the date");
}

}  // namespace i2m
