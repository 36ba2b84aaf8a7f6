// How each horizontal field of a case comes about, fixed from the message
// headers before any value is decoded: taken from a message, a constant, or
// computed from other fields. The fields form a graph whose leaves are
// messages, so that each can be computed and written as soon as its inputs
// are there, and each input dropped once its last user is done.
#pragma once

#include <cstddef>
#include <vector>

namespace i2m::grib {

using NodeId = std::size_t;

struct Node {
  enum Kind {
    kMessage,      // entry's field at key, decoded, cut and converted
    kConstant,     // `value` at every point
    kInterpolate,  // inputs lower, upper; `value` is the upper level's weight
    kFromRh,       // specific humidity from inputs rh, t at pressure `value`
    kSoilMean,     // inputs averaged weighted by `weights`; a flag in any flags
  } kind = kConstant;
  std::size_t entry = 0;  // kMessage
  float key = 0;          // kMessage
  float value = 0;
  std::vector<NodeId> inputs;
  std::vector<double> weights;  // kSoilMean, one per input
};

}  // namespace i2m::grib
