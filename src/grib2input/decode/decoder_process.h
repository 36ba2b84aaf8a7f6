// Decoding a GRIB file in a child process, so that a decoder that crashes or
// loops on a corrupt file ends the run with an error naming the file and
// message instead of killing or stalling it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "grib2input/decode/frames.h"

namespace i2m::grib {

// The status of a decoding child that ran out of memory, however it found
// out; one a sanitizer's report does not end with.
inline constexpr int kChildNoMemory = 4;

// The child's work: reports every event through the writer, kMessage before
// each message so that a crash can be placed, and throws on failure. The
// process sends the frames that end a report.
using ChildWork = std::function<void(FrameWriter& w)>;

// The parent's handling of one frame of another tag; false for a frame that
// is malformed or out of place.
using FrameHandler = std::function<bool(Tag tag, FrameReader& r)>;

// Runs `work` on the files `paths` name in a child and hands every frame it
// sends to `handle` until the child is done. Throws the child's own error as
// InputError, MemoryError naming the file and message when the child ran
// out of memory, and InputError naming them for a child that dies, stalls or
// sends a broken report.
void decode_in_child(const std::vector<std::string>& paths, const ChildWork& work,
                     const FrameHandler& handle);

}  // namespace i2m::grib
