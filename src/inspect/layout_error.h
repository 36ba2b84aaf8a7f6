// A file that can be read but does not hold what the converter writes: a grid
// description file out of layout, or a work file of the wrong size. Exit
// status 1, like a failed content check; a file that cannot be read at all is
// an IoError, exit status 2.
#pragma once

#include "common/failure.h"

namespace i2m::inspect {

class LayoutError : public ContentError {
 public:
  using ContentError::ContentError;
};

}  // namespace i2m::inspect
