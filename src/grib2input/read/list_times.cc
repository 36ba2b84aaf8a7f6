#include "grib2input/read/list_times.h"

#include <cstdio>
#include <cstdlib>
#include <eccodes.h>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "common/failure.h"
#include "common/fdio.h"
#include "grib2input/read/grib_source.h"
#include "grib2input/read/input_file.h"

namespace i2m::grib {

namespace {

struct Row {
  std::string time;
  long messages = 0;
  long points = 0;
  std::set<std::string> references;  // the forecast reference times of its messages
};

// What a file's headers give: its times, in the order they first appear, up
// to the message that cannot be read, if any.
struct Listing {
  std::vector<Row> rows;
  std::string error;
};

// What one distinct header says.
struct Header {
  std::string time;
  long points = 0;
  std::string reference;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

long key(codes_handle* h, const char* name, const std::string& path, long number) {
  long v = 0;
  int err = codes_get_long(h, name, &v);
  if (err != CODES_SUCCESS)
    throw ContentError(
        path, "message " + std::to_string(number) + ": key " + name + ": " + codes_get_error_message(err));
  return v;
}

unsigned long big_endian(const unsigned char* p, int n) {
  unsigned long v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The bytes that fix a message's valid time and grid: its header sections with
// the parameter and the level blanked, so that the messages of one time on one
// grid share them. Empty where the layout is not known: such a message is read
// by ecCodes on its own.
std::string time_and_grid_bytes(const unsigned char* m, std::size_t size) {
  std::string key(1, static_cast<char>(m[7]));
  auto add = [&](std::size_t at, std::size_t len) { key.append(reinterpret_cast<const char*>(m + at), len); };
  if (m[7] == 1 && size >= 11) {
    std::size_t pds = big_endian(m + 8, 3);
    if (pds < 28 || 8 + pds > size) return {};
    std::size_t at = key.size();
    add(8, pds);
    key.replace(at + 8, 4, 4, '\0');  // octets 9-12: parameter and level
    if (m[8 + 7] & 0x80) {
      std::size_t gds = 8 + pds;
      if (gds + 3 > size || gds + big_endian(m + gds, 3) > size) return {};
      add(gds, big_endian(m + gds, 3));
    }
    return key;
  }
  if (m[7] != 2) return {};
  for (std::size_t at = 16;
       at + 5 <= size && std::string_view(reinterpret_cast<const char*>(m + at), 4) != "7777";) {
    std::size_t len = big_endian(m + at, 4);
    int number = m[at + 4];
    if (len < 5 || at + len > size) return {};
    if (number == 4) {
      std::size_t from = key.size();
      add(at, len);
      // Templates 0 to 15 share octets 10-11 (parameter) and 23-34 (the level or layer).
      if (big_endian(m + at + 7, 2) <= 15 && len >= 34) {
        key.replace(from + 9, 2, 2, '\0');
        key.replace(from + 22, 12, 12, '\0');
      }
      return key;  // the first field's, as ecCodes reads it
    }
    if (number <= 3) add(at, len);
    at += len;
  }
  return {};
}

struct Free {
  void operator()(void* p) const { std::free(p); }
};

// Adds the times of the file's messages to ROWS as they are read.
void read_times(const std::string& path, std::vector<Row>& rows) {
  // Opened as for a conversion: never blocking, a FIFO read into a copy.
  InputFile in = open_input(path);
  std::unique_ptr<std::FILE, FileCloser> f(read_from_start(in));
  // A handle costs about a quarter of a millisecond per message, nearly all of
  // it building ecCodes' view of the message: one handle per distinct header.
  std::map<std::string, Header> seen;
  for (long number = 1;; ++number) {
    std::size_t size = 0;
    off_t offset = 0;
    int err = CODES_SUCCESS;
    std::unique_ptr<unsigned char, Free> m(
        static_cast<unsigned char*>(wmo_read_grib_from_file_malloc(f.get(), 0, &size, &offset, &err)));
    if (err == CODES_END_OF_FILE) break;
    if (err != CODES_SUCCESS || !m)
      throw ContentError(path, "message " + std::to_string(number) + ": " + codes_get_error_message(err));
    std::string bytes = size > 16 ? time_and_grid_bytes(m.get(), size) : std::string();
    auto it = bytes.empty() ? seen.end() : seen.find(bytes);
    Header found;
    if (it != seen.end()) {
      found = it->second;
    } else {
      std::unique_ptr<codes_handle, decltype(&codes_handle_delete)> h(
          codes_handle_new_from_message(nullptr, m.get(), size), codes_handle_delete);
      if (!h)
        throw ContentError(path,
                           "message " + std::to_string(number) + ": not a GRIB message ecCodes can read");
      found = {
          time_name(key(h.get(), "validityDate", path, number), key(h.get(), "validityTime", path, number)),
          key(h.get(), "numberOfDataPoints", path, number),
          time_name(key(h.get(), "dataDate", path, number), key(h.get(), "dataTime", path, number))};
      if (!bytes.empty()) seen.emplace(std::move(bytes), found);
    }
    Row* row = nullptr;
    for (Row& r : rows)
      if (r.time == found.time) row = &r;
    if (!row) {
      row = &rows.emplace_back();
      row->time = found.time;
    }
    ++row->messages;
    if (found.points > row->points) row->points = found.points;
    row->references.insert(found.reference);
  }
  if (rows.empty()) throw ContentError(path, "holds no GRIB message");
}

// The times of the messages read before a failure stay listed: a file cut
// short still names the time it was meant for.
Listing times_of(const std::string& path) {
  Listing out;
  try {
    read_times(path, out.rows);
  } catch (const FileFault& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace

bool list_times(const std::vector<std::string>& files, std::ostream& out) {
  bool all = true;
  for (const std::string& path : files) {
    const Listing found = times_of(path);
    for (const Row& r : found.rows) {
      out << "time\t" << r.time << '\t' << r.messages << '\t' << r.points << '\t' << path << '\n';
      for (const std::string& reference : r.references)
        out << "reference\t" << r.time << '\t' << reference << '\t' << path << '\n';
    }
    if (!found.error.empty()) {
      std::string reason = found.error;
      for (char& ch : reason)
        if (ch == '\t' || ch == '\n') ch = ' ';
      out << "error\t" << reason << '\t' << path << '\n';
      all = false;
    }
  }
  return all;
}

}  // namespace i2m::grib
