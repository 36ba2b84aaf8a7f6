#include "grib2input/decode/decode_fields.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "common/failure.h"
#include "grib2input/decode/decoder_process.h"
#include "grib2input/decode/field_store.h"

namespace i2m::grib {

namespace {

// Messages read ahead of the decoding threads.
constexpr std::size_t kQueued = 2;

// A message the case uses and the message fields it feeds.
struct Want {
  MessageRef at;
  std::vector<NodeId> nodes;
};
// By file, then by number.
using Wanted = std::vector<std::map<uint64_t, Want>>;

Wanted wanted(const Collected& c, const Assembled& a, std::size_t files) {
  Wanted w(files);
  for (NodeId id = 0; id < a.nodes.size(); ++id) {
    const Node& n = a.nodes[id];
    if (n.kind != Node::kMessage) continue;
    const MessageRef& at = c.by_entry[n.entry].at(n.key);
    Want& want = w[at.file][at.number];
    want.at = at;
    want.nodes.push_back(id);
  }
  return w;
}

void cut_converted(const Cut& cut, int64_t ni, const double* v, Conversion conv, float* out,
                   std::size_t first, std::size_t count) {
  switch (conv) {
    case Conversion::kNone: apply_cut(cut, ni, v, out, convert_as<Conversion::kNone>, first, count); break;
    case Conversion::kPercent:
      apply_cut(cut, ni, v, out, convert_as<Conversion::kPercent>, first, count);
      break;
    case Conversion::kGeopotential:
      apply_cut(cut, ni, v, out, convert_as<Conversion::kGeopotential>, first, count);
      break;
    case Conversion::kPascal:
      apply_cut(cut, ni, v, out, convert_as<Conversion::kPascal>, first, count);
      break;
  }
}

struct Job {
  GribMessage message;
  std::size_t file;
  uint64_t number;
  const std::vector<NodeId>* nodes;
};

// One reading thread hands the messages the case uses, in file order, to
// the decoding threads. The first fault in file order wins, so that a run
// reports the same one however the threads interleave.
class Decoding {
 public:
  Decoding(const std::vector<InputFile>& inputs, const Table& table, const Collected& c, const Assembled& a,
           unsigned threads, FieldStore& store, FrameWriter& w)
      : threads_(threads),
        inputs_(inputs),
        table_(table),
        c_(c),
        a_(a),
        store_(store),
        w_(w),
        wanted_(wanted(c, a, inputs.size())) {}

  void run() {
    std::vector<std::jthread> decoders;
    try {
      for (unsigned i = 0; i < threads_; ++i) decoders.emplace_back([this] { decode(); });
    } catch (const std::system_error&) {
      // Fewer threads only take longer; none means no memory for a stack.
      if (decoders.empty()) throw std::bad_alloc();
    }
    read();
    {
      std::lock_guard lock(m_);
      reading_ = false;
    }
    ready_.notify_all();
    for (auto& d : decoders) d.join();
    if (fault_) std::rethrow_exception(fault_->second);
    report(inputs_.size() - 1, 0);
  }

 private:
  using Place = std::pair<std::size_t, uint64_t>;

  // Only the messages used are read: each from the offset its headers gave,
  // a field of a multi-field message after the fields before it.
  void read() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      if (wanted_[i].empty()) continue;
      const std::string& path = inputs_[i].path;
      uint64_t number = 0;
      try {
        std::FILE* f = read_from_start(inputs_[i]);
        int64_t at = -1;    // the GRIB message being read
        uint64_t part = 0;  // the field of it that the next read gives
        for (auto& [n, want] : wanted_[i]) {
          number = n;
          if (stopped({i, number})) break;
          if (want.at.offset != at || want.at.part < part) {
            end_file(f);
            if (::fseeko(f, want.at.offset, SEEK_SET) != 0)
              throw IoError::from_errno(path, "cannot read", errno);
            at = want.at.offset;
            part = 0;
          }
          std::optional<GribMessage> m;
          for (; part <= want.at.part; ++part)
            if (!(m = GribMessage::next(f, path, number))) break;
          if (!m || m->offset() != at) throw IoError(path, "changed while it was being read");
          push(Job{std::move(*m), i, number, &want.nodes});
        }
        end_file(f);
        std::fclose(f);
      } catch (...) {
        fail({i, number}, std::current_exception());
        return;
      }
    }
  }

  void push(Job&& job) {
    std::unique_lock lock(m_);
    room_.wait(lock, [&] { return queue_.size() < kQueued; });
    queue_.push_back(std::move(job));
    ready_.notify_one();
  }

  void decode() {
    std::vector<double> values;
    for (;;) {
      std::unique_lock lock(m_);
      ready_.wait(lock, [&] { return !queue_.empty() || !reading_; });
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      room_.notify_one();
      lock.unlock();
      if (stopped({job.file, job.number})) continue;
      try {
        report(job.file, job.number);
        job.message.values(inputs_[job.file].path + ": message " + std::to_string(job.number), c_.grid,
                           values);
        for (NodeId id : *job.nodes) {
          Conversion conv = table_.entries[a_.nodes[id].entry].conversion;
          store_.deliver(id, [&](float* out, std::size_t first, std::size_t count) {
            cut_converted(c_.cut, c_.grid.ni, values.data(), conv, out, first, count);
          });
        }
      } catch (...) {
        fail({job.file, job.number}, std::current_exception());
      }
    }
  }

  bool stopped(Place p) {
    std::lock_guard lock(m_);
    return fault_ && fault_->first < p;
  }

  void fail(Place p, std::exception_ptr e) {
    std::lock_guard lock(m_);
    if (!fault_ || p < fault_->first) fault_ = {p, e};
  }

  void report(std::size_t file, uint64_t number) {
    std::lock_guard lock(frames_);
    w_.tag(kMessage).value<uint64_t>(file).value(number);
  }

  unsigned threads_;
  const std::vector<InputFile>& inputs_;
  const Table& table_;
  const Collected& c_;
  const Assembled& a_;
  FieldStore& store_;
  FrameWriter& w_;
  Wanted wanted_;
  std::mutex m_, frames_;
  std::condition_variable ready_, room_;
  std::deque<Job> queue_;
  bool reading_ = true;
  std::optional<std::pair<Place, std::exception_ptr>> fault_;
};

}  // namespace

unsigned decoding_threads(unsigned asked, const LatLonGrid& g) {
  std::size_t per_thread = kBytesPerPoint * static_cast<std::size_t>(g.ni) * static_cast<std::size_t>(g.nj);
  std::size_t most = std::max<std::size_t>(1, kDecodingBudget / std::max<std::size_t>(per_thread, 1));
  return static_cast<unsigned>(std::min<std::size_t>(std::max(asked, 1u), most));
}

void decode_fields(const std::vector<InputFile>& inputs, const Table& table, const Collected& c,
                   const Assembled& a, const std::vector<NodeId>& records,
                   const FieldStore::WriteRecord& write, unsigned threads, const Progress& progress) {
  std::size_t messages = 0;
  for (const auto& file : wanted(c, a, inputs.size())) messages += file.size();
  // A thread more than there are messages would only wait.
  threads = static_cast<unsigned>(
      std::min<std::size_t>(decoding_threads(threads, c.grid), std::max<std::size_t>(messages, 1)));
  std::vector<std::string> paths;
  for (const InputFile& f : inputs) paths.push_back(f.path);
  if (progress) {
    progress("decoding " + std::to_string(messages) + " messages in " + std::to_string(threads) +
             " threads, writing " + std::to_string(records.size()) + " records");
  }
  auto work = [&](FrameWriter& w) {
    FieldStore store(a.nodes, records, a.nxy, write);
    store.start();
    Decoding(inputs, table, c, a, threads, store, w).run();
  };
  decode_in_child(paths, work, [](Tag, FrameReader&) { return false; });
  for (const InputFile& f : inputs) check_unchanged(f);
}

}  // namespace i2m::grib
