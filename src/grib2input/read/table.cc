#include "grib2input/read/table.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>

#include "common/failure.h"
#include "common/fdio.h"
#include "common/open_nonblocking.h"

namespace i2m::grib {

namespace {

constexpr std::size_t kMaxTableBytes = 1 << 20;

class LineParser {
 public:
  LineParser(const std::string& path, int line) : path_(path), line_(line) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw ContentError(path_, "line " + std::to_string(line_) + ": " + what);
  }

  Field field(std::string_view s) const {
    for (std::size_t i = 0; i < kFieldCount; ++i)
      if (kFieldNames[i] == s) return static_cast<Field>(i);
    fail("unknown field \"" + std::string(s) + "\"");
  }

  std::vector<Param> params(std::string_view s) const {
    std::vector<Param> out;
    std::size_t start = 0;
    for (;;) {
      std::size_t slash = s.find('/', start);
      std::string_view one = s.substr(start, slash == std::string_view::npos ? slash : slash - start);
      out.push_back(param(one));
      if (slash == std::string_view::npos) return out;
      start = slash + 1;
    }
  }

  template <class T>
  bool number(std::string_view s, T& v) const {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
  }

  void level(std::string_view s, Entry& e) const {
    if (s == "pl") {
      e.pressure_levels = true;
      return;
    }
    std::size_t colon = s.find(':');
    if (colon != std::string_view::npos) {
      long n;
      if (!number(s.substr(0, colon), n) || n < 0)
        fail("soil layer \"" + std::string(s) + "\" is not N:TOP-BOTTOM with a layer number N");
      e.layer_number = n;
      s = s.substr(colon + 1);
    }
    std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) {
      if (e.layer_number) fail("soil layer number without a layer TOP-BOTTOM in cm");
      long v;
      if (!number(s, v) || v < 0) fail("level \"" + std::string(s) + "\" is not pl, a level or TOP-BOTTOM");
      e.level = v;
      return;
    }
    double top, bottom;
    if (!number(s.substr(0, dash), top) || !number(s.substr(dash + 1), bottom) || top < 0 || bottom <= top)
      fail("layer \"" + std::string(s) + "\" is not TOP-BOTTOM in cm with TOP below BOTTOM");
    e.layer = std::array<double, 2>{top, bottom};
  }

  Conversion conversion(std::string_view s) const {
    if (s == "-") return Conversion::kNone;
    if (s == "percent") return Conversion::kPercent;
    if (s == "geopotential") return Conversion::kGeopotential;
    if (s == "pascal") return Conversion::kPascal;
    fail("unknown conversion \"" + std::string(s) + "\" (use -, percent, geopotential or pascal)");
  }

  Fallback fallback(std::string_view s) const {
    Fallback f;
    if (s == "-") return f;
    if (s == "flag") {
      f.kind = Fallback::kFlag;
    } else if (s == "from-rh") {
      f.kind = Fallback::kFromRh;
    } else if (number(s, f.value) && std::isfinite(f.value)) {
      f.kind = Fallback::kValue;
    } else {
      fail("unknown fallback \"" + std::string(s) + "\" (use -, flag, a number or from-rh)");
    }
    return f;
  }

 private:
  Param param(std::string_view s) const {
    Param p;
    if (s.empty()) fail("empty parameter name");
    if (s.find('.') == std::string_view::npos) {
      p.short_name = s;
      return p;
    }
    std::size_t n = 0, start = 0;
    for (;;) {
      std::size_t dot = s.find('.', start);
      std::string_view part = s.substr(start, dot == std::string_view::npos ? dot : dot - start);
      if (n == 3 || !number(part, p.code[n]) || p.code[n] < 0)
        fail("parameter \"" + std::string(s) + "\" is neither a shortName nor T.P nor D.C.N");
      ++n;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    if (n < 2) fail("parameter \"" + std::string(s) + "\" is neither a shortName nor T.P nor D.C.N");
    p.edition = n == 2 ? 1 : 2;
    return p;
  }

  const std::string& path_;
  int line_;
};

std::vector<std::string_view> columns(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
    std::size_t q = p;
    while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') ++q;
    if (q > p) out.push_back(line.substr(p, q - p));
    p = q;
  }
  return out;
}

void check_entry(const Entry& e, const LineParser& lp) {
  std::string name(name_of(e.field));
  if (is_3d(e.field) != e.pressure_levels)
    lp.fail(is_3d(e.field) ? "field " + name + " is 3D: its level must be pl"
                           : "field " + name + " is not 3D: its level cannot be pl");
  if (e.pressure_levels && e.type_of_level != "isobaricInhPa" && e.type_of_level != "isobaricInPa")
    lp.fail("field " + name + ": pressure levels need typeOfLevel isobaricInhPa or isobaricInPa");
  if (is_soil(e.field) != e.layer.has_value())
    lp.fail(is_soil(e.field) ? "soil field " + name + " needs a layer TOP-BOTTOM in cm"
                             : "field " + name + " is not a soil field: it cannot have a layer");
  if (e.fallback.kind == Fallback::kFromRh && e.field != Field::kQ)
    lp.fail("fallback from-rh is for field q only");
}

bool same_source(const Entry& a, const Entry& b) {
  auto cols = [](const Entry& e) {
    std::vector<std::string_view> c = columns(e.text);
    return std::vector<std::string_view>(c.begin() + 1, c.begin() + 4);
  };
  return cols(a) == cols(b);
}

}  // namespace

std::vector<const Entry*> Table::of(Field f) const {
  std::vector<const Entry*> out;
  for (const Entry& e : entries)
    if (e.field == f) out.push_back(&e);
  return out;
}

Table parse_table(std::string_view text, const std::string& path) {
  Table t;
  t.path = path;
  int line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line_no;
    line = line.substr(0, line.find('#'));
    auto cols = columns(line);
    if (cols.empty()) continue;
    LineParser lp(path, line_no);
    if (cols.size() != 6)
      lp.fail("expected 6 columns (field param typeOfLevel level conversion fallback), found " +
              std::to_string(cols.size()));
    Entry e;
    e.line = line_no;
    for (std::string_view c : cols) {
      if (!e.text.empty()) e.text += ' ';
      e.text += c;
    }
    e.field = lp.field(cols[0]);
    e.params = lp.params(cols[1]);
    e.type_of_level = cols[2];
    lp.level(cols[3], e);
    e.conversion = lp.conversion(cols[4]);
    e.fallback = lp.fallback(cols[5]);
    check_entry(e, lp);
    for (const Entry& old : t.entries) {
      if (old.field != e.field) continue;
      // The same columns but for the conversion and the fallback: the entry
      // again, not an alternative.
      if (same_source(old, e))
        lp.fail("field " + std::string(name_of(e.field)) + " is already given on line " +
                std::to_string(old.line));
      if (old.fallback.kind != e.fallback.kind || old.fallback.value != e.fallback.value)
        lp.fail(std::string(is_soil(e.field) ? "soil field " : "field ") + std::string(name_of(e.field)) +
                (is_soil(e.field) ? ": every layer" : ": every alternative") +
                " needs the same fallback as on line " + std::to_string(old.line));
    }
    t.entries.push_back(std::move(e));
  }
  std::string missing;
  for (std::size_t i = 0; i < kFieldCount; ++i)
    if (t.of(static_cast<Field>(i)).empty()) {
      if (!missing.empty()) missing += ", ";
      missing += kFieldNames[i];
    }
  if (!missing.empty()) throw ContentError(path, "no entry for field(s) " + missing);
  return t;
}

namespace {

// A table is opened without waiting for what the path names (a FIFO without
// a writer would hold the run, a device could be read for ever) and read only
// when it is a regular file.
std::string refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  return std::string(S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file") +
         ", not a mapping table";
}

}  // namespace

Table read_table(const std::string& path) {
  UniqueFd fd = open_nonblocking(path, {.refusal = refusal, .status_failure = "cannot read its status"}).fd;
  std::string text(kMaxTableBytes + 1, '\0');
  std::size_t n = read_up_to(fd.get(), text.data(), text.size(), path);
  close_checked(fd, path);
  if (n > kMaxTableBytes) throw ContentError(path, "larger than 1 MiB: not a mapping table");
  text.resize(n);
  return parse_table(text, path);
}

}  // namespace i2m::grib
