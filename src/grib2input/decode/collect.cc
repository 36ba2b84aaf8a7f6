#include "grib2input/decode/collect.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "common/failure.h"
#include "grib2input/decode/decode_fields.h"
#include "grib2input/decode/decoder_process.h"
#include "grib2input/errors.h"
#include "grib2input/read/message_spans.h"

namespace i2m::grib {

namespace {

// The messages a file's reading children take each, in file order: a child
// reads from byte `begin` on `count` messages, numbered from `first`, or
// when `count` is unset all of them to the end of the file.
struct Share {
  int64_t begin = 0, end = 0;
  std::size_t first = 1;
  std::optional<std::size_t> count;
};

std::vector<Share> shares_of(const std::vector<MessageSpan>& spans, std::size_t children) {
  std::vector<Share> shares;
  std::size_t number = 1;
  for (std::size_t k = 0; k < children; ++k) {
    std::size_t from = spans.size() * k / children, to = spans.size() * (k + 1) / children;
    Share s{spans[from].offset, spans[to - 1].offset + spans[to - 1].length, number, 0};
    for (std::size_t m = from; m < to; ++m) *s.count += spans[m].fields;
    number += *s.count;
    shares.push_back(s);
  }
  return shares;
}

// The reading children of a file: as many as the run's threads, each with
// messages enough to repay starting ecCodes, and together within the
// decoding budget.
std::size_t reading_children(unsigned threads, const std::vector<MessageSpan>& spans) {
  int64_t longest = 0;
  for (const MessageSpan& s : spans) longest = std::max(longest, s.length);
  std::size_t by_memory = kDecodingBudget / (kReadingChildBytes + 2 * static_cast<std::size_t>(longest));
  std::size_t by_messages = (spans.size() + kMessagesPerReadingChild - 1) / kMessagesPerReadingChild;
  return std::max<std::size_t>(1, std::min({std::size_t{threads}, by_memory, by_messages}));
}

// The child's side: every event goes to the parent, which alone knows the
// messages of the other children.
class ChildSink : public ScanSink {
 public:
  explicit ChildSink(FrameWriter& w) : w_(w) {}
  void message(std::size_t number) override { w_.tag(kMessage).value<uint64_t>(0).value<uint64_t>(number); }
  void counted(bool used) override { w_.tag(kCounted).value<uint8_t>(used); }
  void used(const UsedMessage& m) override {
    w_.tag(kUsed).value(m.at.number).value(m.at.offset).value(m.at.part);
    const LatLonGrid& g = m.grid;
    for (int64_t v : {g.ni, g.nj, g.lat_first, g.lat_last, g.lon_first, g.lon_last, int64_t{g.i_negative}})
      w_.value(v);
    w_.text(m.valid_time).text(m.time_error).value<int64_t>(m.level).text(m.type_of_level);
    w_.value<uint64_t>(m.entries.size());
    for (std::size_t e : m.entries) w_.value<uint64_t>(e);
  }

 private:
  FrameWriter& w_;
};

// What one child has read, as its frames come.
struct Read {
  std::size_t messages = 0;
  std::vector<UsedMessage> used;
  bool ended = false;
  std::exception_ptr fault;

  // One function per tag of the child's report, each false for a frame it
  // cannot use.
  bool receive(Tag tag, FrameReader& r, std::size_t entries) {
    if (tag == kCounted) {
      uint8_t is_used = 0;
      if (!r.value(is_used)) return false;
      ++messages;
      return true;
    }
    if (tag != kUsed) return false;
    UsedMessage m;
    int64_t g[7];
    int64_t level = 0;
    uint64_t n = 0;
    if (!r.value(m.at.number) || !r.value(m.at.offset) || !r.value(m.at.part) || !r.raw(g, sizeof g) ||
        !r.text(m.valid_time) || !r.text(m.time_error) || !r.value(level) || !r.text(m.type_of_level) ||
        !r.value(n) || n > entries)
      return false;
    m.grid = LatLonGrid{g[0], g[1], g[2], g[3], g[4], g[5], g[6] != 0};
    m.level = static_cast<long>(level);
    for (uint64_t k = 0; k < n; ++k) {
      uint64_t e = 0;
      if (!r.value(e) || e >= entries) return false;
      m.entries.push_back(e);
    }
    used.push_back(std::move(m));
    return true;
  }
};

}  // namespace

Collected collect(const std::vector<std::string>& files, const Table& table,
                  const std::optional<Window>& window, unsigned threads, std::vector<InputFile>& opened,
                  const Progress& progress) {
  Collected c;
  c.by_entry.resize(table.entries.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    opened.push_back(open_input(files[i]));
    const InputFile& f = opened.back();
    // A file that is not simply whole messages is read by one child from
    // its start, as ecCodes' reader alone takes it apart; so is one that
    // cannot be opened once for each child.
    std::vector<Share> shares;
    std::vector<UniqueFd> own;
    c.spans.push_back(message_spans(f.fd.get()).value_or(std::vector<MessageSpan>{}));
    if (!c.spans.back().empty())
      shares = shares_of(c.spans.back(), reading_children(threads, c.spans.back()));
    for (std::size_t k = 0; k < shares.size(); ++k) {
      std::optional<UniqueFd> fd = reopen(f);
      if (!fd) break;
      own.push_back(std::move(*fd));
    }
    if (own.size() < shares.size() || shares.size() < 2) shares = {Share{}}, own.clear();
    const std::vector<MessageSpan>& spans = c.spans.back();
    const Fields fields = !spans.empty() && std::all_of(spans.begin(), spans.end(),
                                                        [](const MessageSpan& s) { return s.fields == 1; })
                              ? Fields::kOnePerMessage
                              : Fields::kSeveral;
    std::vector<ChildWork> works;
    for (std::size_t k = 0; k < shares.size(); ++k) {
      works.push_back([&, k](FrameWriter& w) {
        const Share& s = shares[k];
        std::FILE* in = own.empty() ? read_from_start(f) : read_from(f, std::move(own[k]), s.begin);
        ChildSink sink(w);
        scan_file(in, files[i], table, s.first, s.count, fields, sink);
        if (s.count && ::ftello(in) != s.end) throw IoError(files[i], "changed while it was being read");
        sink.message(0);
        std::fclose(in);
      });
    }
    // Each child's messages count once those of every child before it have:
    // then they are taken in file order, as one reading would take them.
    std::vector<Read> reads(shares.size());
    std::size_t next = 0, messages = c.messages, used = c.used;
    auto take_ready = [&] {
      for (; next < reads.size() && reads[next].ended; ++next) {
        const Read& r = reads[next];
        c.messages += r.messages;
        for (UsedMessage m : r.used) {
          ++c.used;
          m.at.file = i;
          take_message(c, table, window, files[i] + ": message " + std::to_string(m.at.number), m);
        }
        if (r.fault) std::rethrow_exception(r.fault);
      }
    };
    decode_in_children(
        {files[i]}, works,
        [&](std::size_t child, Tag tag, FrameReader& r) {
          return reads[child].receive(tag, r, table.entries.size());
        },
        [&](std::size_t child, std::exception_ptr fault) {
          reads[child].ended = true;
          reads[child].fault = fault;
          take_ready();
        });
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
