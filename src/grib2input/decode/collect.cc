#include "grib2input/decode/collect.h"

#include <cstdint>
#include <cstdio>

#include "grib2input/decode/decoder_process.h"
#include "grib2input/errors.h"

namespace i2m::grib {

namespace {

// The bookkeeping of the scan's events, the same in the decoding child and
// in the parent.
void apply_grid(Collected& c, const LatLonGrid& g) {
  c.has_grid = true;
  c.grid = g;
}

void apply_time(Collected& c, const std::string& valid, const std::string& where) {
  c.times.emplace(valid, where);
  if (c.valid_time.empty()) c.valid_time = valid;
}

void apply_field(Collected& c, std::size_t entry, float key, MessageRef ref) { c.by_entry[entry][key] = ref; }

// The child's side: every event goes to the parent; the child's own state
// keeps what later messages are checked against.
class ChildSink : public ScanSink {
 public:
  ChildSink(Collected& c, FrameWriter& w) : c_(c), w_(w) {}
  const Collected& state() const override { return c_; }
  void message(std::size_t number) override { w_.tag(kMessage).value<uint64_t>(0).value<uint64_t>(number); }
  void counted(bool used) override { w_.tag(kCounted).value<uint8_t>(used); }
  void grid(const LatLonGrid& g) override {
    apply_grid(c_, g);
    w_.tag(kGrid);
    for (int64_t v : {g.ni, g.nj, g.lat_first, g.lat_last, g.lon_first, g.lon_last, int64_t{g.i_negative}})
      w_.value(v);
  }
  void time(const std::string& valid, const std::string& where) override {
    apply_time(c_, valid, where);
    w_.tag(kTime).text(valid).text(where);
  }
  void field(std::size_t entry, float key, const MessageRef& at) override {
    apply_field(c_, entry, key, at);
    w_.tag(kField).value<uint64_t>(entry).value(key).value(at.number).value(at.offset).value(at.part);
  }

 private:
  Collected& c_;
  FrameWriter& w_;
};

// The parent's side: one function per tag of the child's report, each false
// for a frame it cannot use.
struct Receive {
  Collected& c;
  const std::optional<Window>& window;
  std::size_t file;

  bool counted(FrameReader& r) {
    uint8_t used = 0;
    if (!r.value(used)) return false;
    ++c.messages;
    c.used += used != 0;
    return true;
  }

  bool grid(FrameReader& r) {
    int64_t v[7];
    if (!r.raw(v, sizeof v)) return false;
    LatLonGrid g{v[0], v[1], v[2], v[3], v[4], v[5], v[6] != 0};
    apply_grid(c, g);
    // Cut here, once: the child needs only the grid to check later messages.
    c.cut = cut_window(g, window);
    return true;
  }

  bool time(FrameReader& r) {
    std::string valid, where;
    if (!r.text(valid) || !r.text(where)) return false;
    apply_time(c, valid, where);
    return true;
  }

  bool field(FrameReader& r) {
    uint64_t entry = 0;
    float key = 0;
    MessageRef at{file, 0, 0, 0};
    if (!r.value(entry) || !r.value(key) || !r.value(at.number) || !r.value(at.offset) || !r.value(at.part) ||
        entry >= c.by_entry.size())
      return false;
    apply_field(c, entry, key, at);
    return true;
  }

  bool operator()(Tag tag, FrameReader& r) {
    switch (tag) {
      case kCounted: return counted(r);
      case kGrid: return grid(r);
      case kTime: return time(r);
      case kField: return field(r);
      default: return false;
    }
  }
};

}  // namespace

Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window, std::vector<InputFile>& opened,
                  const Progress& progress) {
  Collected c;
  c.by_entry.resize(table.entries.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    opened.push_back(open_input(files[i]));
    const InputFile& f = opened.back();
    auto scan = [&](FrameWriter& w) {
      std::FILE* in = read_from_start(f);
      ChildSink sink(c, w);
      scan_file(in, files[i], table, sink);
      sink.message(0);
      std::fclose(in);
    };
    std::size_t messages = c.messages, used = c.used;
    decode_in_child({files[i]}, scan, Receive{c, window, i});
    if (progress)
      progress(files[i] + ": " + std::to_string(c.messages - messages) + " GRIB messages, " +
               std::to_string(c.used - used) + " used");
  }
  if (c.used == 0)
    throw InputError("no message of the GRIB files matches an entry of the table " + table.path);
  if (c.times.size() > 1) {
    std::vector<std::string> items;
    for (const auto& [t, where] : c.times) items.push_back(t + " (first in " + where + ")");
    throw InputError("the messages the table uses are valid at " + std::to_string(c.times.size()) +
                         " different times; convert one time per run:",
                     items);
  }
  return c;
}

}  // namespace i2m::grib
