#include "format/input_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#include "common/byteorder.h"
#include "common/failure.h"
#include "common/fdio.h"
#include "format/constants.h"

namespace i2m {

namespace {

int32_t load_be_int(const unsigned char* p) { return static_cast<int32_t>(load_be32(p)); }

// Payload bytes read at a time: a multiple of 4, small enough to stay in the
// second-level cache until its values are turned, and large enough that the
// calls to readv(2) cost little.
constexpr std::size_t kPiece = std::size_t{1} << 18;
// Rows of a piece, each to its own place: one readv(2) takes them all.
constexpr std::size_t kRowsPerPiece = 512;
#ifdef IOV_MAX
static_assert(kRowsPerPiece <= IOV_MAX && kMaxRowsPerRead <= IOV_MAX && kMaxPlacesPerRead <= IOV_MAX);
#endif
// Bytes skipped at a time in a file that cannot seek.
constexpr std::size_t kSkipBuffer = std::size_t{1} << 20;

}  // namespace

RecordReader::RecordReader(int fd, std::string path, int32_t nx, int32_t ny, int64_t records)
    : fd_(fd), path_(std::move(path)), records_(records), buf_(new unsigned char[kSkipBuffer]) {
  if (nx >= 1 && ny >= 1) {
    nx_ = static_cast<uint64_t>(nx);
    ny_ = static_cast<uint64_t>(ny);
  }
  // Below 2^64 for any two 32-bit extents.
  const uint64_t bytes = 4 * nx_ * ny_;
  if (bytes > static_cast<uint64_t>(kMaxRecordBytes))
    fail(1, "a field of 4 x nx x ny = 4 x " + std::to_string(nx_) + " x " + std::to_string(ny_) + " = " +
                std::to_string(bytes) + " bytes does not fit a 32-bit signed record length");
  expected_ = static_cast<int64_t>(bytes);
  struct stat st;
  // A file of /proc says it is regular and empty though it holds data: it is
  // read through like a pipe.
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    regular_ = true;
    size_ = st.st_size;
  }
}

void RecordReader::read(float* field, Decode decode) {
  begin_record();
  read_payload(field, decode);
  skip(static_cast<uint64_t>(length_ - expected_));
  end_record();
}

uint32_t RecordReader::scan() {
  begin_record();
  // Grid point (1, 1) is the first value of the payload's last row.
  const uint64_t at = expected_ > 0 ? 4 * (ny_ - 1) * nx_ : 0;
  uint32_t point = 0;
  uint64_t through = 0;  // payload bytes gone through
  if (expected_ > 0) {
    skip(at);
    unsigned char w[4];
    const std::size_t got = read_up_to(fd_, w, 4, path_);
    pos_ += static_cast<int64_t>(got);
    if (got < 4) payload_ends(at + got);
    std::memcpy(&point, w, 4);
    through = at + 4;
  }
  skip(static_cast<uint64_t>(length_) - through);
  end_record();
  return point;
}

void RecordReader::begin_record() {
  ++record_;
  reversed_ = false;
  if (!have_length_) {
    unsigned char w[4];
    std::size_t got = read_up_to(fd_, w, 4, path_);
    pos_ += static_cast<int64_t>(got);
    if (got == 0) fail(record_, end_before(record_));
    if (got < 4)
      fail(record_, "file ends inside the leading length word (" + std::to_string(got) + " of 4 bytes)");
    length_ = load_be_int(w);
  }
  have_length_ = false;
  read_length_ = length_;
  payload_at_ = pos_;
  reversed_ =
      length_ != expected_ && static_cast<int32_t>(swap32(static_cast<uint32_t>(length_))) == expected_;
  if (length_ < expected_)
    fail(record_, (length_ < 0 ? "negative payload length " + std::to_string(length_)
                               : "payload of " + std::to_string(length_) + " bytes") +
                      ", expected at least " + std::to_string(expected_) + " (4 x nx x ny)");
}

// The trailer of this record and the length of the next come in one read.
void RecordReader::end_record() {
  unsigned char w[8];
  const std::size_t want = record_ < records_ ? 8 : 4;
  const std::size_t got = read_up_to(fd_, w, want, path_);
  pos_ += static_cast<int64_t>(got);
  if (got < 4)
    fail(record_, "file ends inside the trailing length word (" + std::to_string(got) + " of 4 bytes)");
  const int32_t trailer = load_be_int(w);
  if (trailer != length_)
    fail(record_, "trailing length " + std::to_string(trailer) + " differs from leading length " +
                      std::to_string(length_));
  if (want == 4) return;
  if (got == 4) fail(record_ + 1, end_before(record_ + 1));
  if (got < 8)
    fail(record_ + 1,
         "file ends inside the leading length word (" + std::to_string(got - 4) + " of 4 bytes)");
  length_ = load_be_int(w + 4);
  have_length_ = true;
}

// Value v of the payload (from 0) goes to row ny - 1 - v / nx, column v % nx.
// Each piece of the payload is read straight into its places and turned
// there while it is still in cache: no value is copied twice.
void RecordReader::read_payload(float* field, Decode decode) {
  const std::size_t values = nx_ * ny_;
  struct iovec rows[kRowsPerPiece], unread[kRowsPerPiece];
  for (std::size_t v = 0; v < values;) {
    std::size_t n = 0, want = 0;
    for (; n < kRowsPerPiece && v + want < values && want < kPiece / 4; ++n) {
      const std::size_t at = v + want, row = at / nx_, col = at % nx_;
      const std::size_t len = std::min({values - at, nx_ - col, kPiece / 4 - want});
      rows[n] = {field + (ny_ - 1 - row) * nx_ + col, 4 * len};
      want += len;
    }
    std::copy_n(rows, n, unread);
    const std::size_t got = readv_up_to(fd_, unread, n, path_);
    pos_ += static_cast<int64_t>(got);
    if (got < 4 * want) payload_ends(4 * v + got);
    for (std::size_t r = 0; r < n; ++r) decode(static_cast<float*>(rows[r].iov_base), rows[r].iov_len / 4);
    v += want;
  }
}

// Skips n bytes of the current payload.
void RecordReader::skip(uint64_t n) {
  if (n == 0) return;
  if (regular_) {
    // n < 2^31, so the offset fits; seeking past the end is allowed and is
    // caught against the size.
    off_t pos = ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR);
    if (pos < 0)
      throw IoError::from_errno(path_, "record " + std::to_string(record_) + ": cannot skip extra payload",
                                errno);
    pos_ = pos;
    if (pos > size_) payload_ends(static_cast<uint64_t>(std::max<int64_t>(size_ - payload_at_, 0)));
    return;
  }
  while (n > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(n, kSkipBuffer));
    const std::size_t got = read_up_to(fd_, buf_.get(), want, path_);
    pos_ += static_cast<int64_t>(got);
    n -= got;
    if (got < want) payload_ends(static_cast<uint64_t>(pos_ - payload_at_));
  }
}

void RecordReader::payload_ends(uint64_t available) const {
  const auto length = static_cast<uint64_t>(length_);
  fail(record_, "file ends inside the payload, after " + std::to_string(std::min(available, length)) +
                    " of " + std::to_string(length_) + " bytes");
}

std::string RecordReader::end_before(int64_t record) const {
  return "file ends before this record, after " + std::to_string(record - 1) + " of " +
         std::to_string(records_) + " records";
}

void RecordReader::fail(int64_t record, const std::string& fault) const {
  std::string f = "record " + std::to_string(record) + ": " + fault;
  if (reversed_ && record == record_)
    f += "; its length word byte-reversed is the expected " + std::to_string(expected_) +
         ": the file looks little-endian (written without big-endian conversion)";
  throw ContentError(path_, f);
}

std::size_t read_rows_at(int fd, int64_t payload_at, uint64_t nx, uint64_t ny, uint64_t row, uint64_t rows,
                         float* dst, const std::string& path) {
  // The payload holds the rows north to south: the piece's last row comes
  // first in the file, and the rows of the piece lie there back to back.
  struct iovec iov[kMaxRowsPerRead];
  for (uint64_t r = 0; r < rows; ++r) iov[r] = {dst + (rows - 1 - r) * nx, 4 * nx};
  const int64_t at = payload_at + static_cast<int64_t>(4 * nx * (ny - row - rows));
  return preadv_up_to(fd, iov, rows, at, path);
}

std::size_t read_records_at(int fd, int64_t payload_at, uint64_t nx, uint64_t ny, uint64_t count, float* dst,
                            const std::string& path) {
  // Between two payloads lie the trailing length of one and the leading
  // length of the next, which the first reading has checked.
  unsigned char framing[8];
  struct iovec iov[kMaxPlacesPerRead];
  std::size_t n = 0;
  for (uint64_t r = 0; r < count; ++r) {
    if (r > 0) iov[n++] = {framing, sizeof framing};
    float* field = dst + r * nx * ny;
    for (uint64_t row = 0; row < ny; ++row) iov[n++] = {field + (ny - 1 - row) * nx, 4 * nx};
  }
  return preadv_up_to(fd, iov, n, payload_at, path);
}

}  // namespace i2m
