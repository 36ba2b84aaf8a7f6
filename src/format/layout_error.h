// A file that can be read but does not hold what the converter writes: a grid
// description file out of layout, or a work file of the wrong size. The
// inspection tool ends with status 1 for it, like a failed content check; a
// file that cannot be read at all is an IoError, status 2.
#pragma once

#include "common/failure.h"

namespace i2m {

class LayoutError : public ContentError {
 public:
  using ContentError::ContentError;
};

}  // namespace i2m
