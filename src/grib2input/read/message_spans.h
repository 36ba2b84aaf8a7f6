// Where the messages of a GRIB file lie, found from the lengths in their
// indicator and section headers with a few small reads each, so that several
// processes can each read the headers of their own share of a file without
// reading the values of the others.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace i2m::grib {

struct MessageSpan {
  int64_t offset = 0, length = 0;
  uint64_t fields = 1;  // the fields of a GRIB 2 message that repeats its sections
};

// The messages of the regular file open at `fd`, in file order. Nothing when
// the file is not simply whole GRIB 1 and 2 messages one after the other,
// maybe padded with zeros: other bytes before, between or after them, a
// message cut short or not ending in 7777, sections out of their order, a
// GRIB 1 message too long for its length field, or a read that fails. Such a
// file is left to ecCodes' own reader, which alone says what it makes of it.
std::optional<std::vector<MessageSpan>> message_spans(int fd);

}  // namespace i2m::grib
