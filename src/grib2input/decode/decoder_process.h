// Decoding a GRIB file in a child process, so that a decoder that crashes or
// loops on a corrupt file ends the run with an error naming the file and
// message instead of killing or stalling it.
#pragma once

#include <exception>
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

// The same for several children at once, works[i] in child i: `handle` is
// told which child sent each frame, and `ended` is told once of each child
// that ends, with the fault decode_in_child would throw for it alone or
// none. The children come in the order of their works: once one fails, those
// after it are stopped unreported, since the first fault in that order is
// the one that counts. What `handle` or `ended` throws stops them all.
void decode_in_children(const std::vector<std::string>& paths, const std::vector<ChildWork>& works,
                        const std::function<bool(std::size_t child, Tag tag, FrameReader& r)>& handle,
                        const std::function<void(std::size_t child, std::exception_ptr fault)>& ended);

}  // namespace i2m::grib
