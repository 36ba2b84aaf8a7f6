#include "inspect/checks/check_subject.h"

namespace i2m::inspect {

CheckResult result(Check c, const Subject& s) {
  CheckResult r;
  r.check = c;
  r.record = s.record;
  r.field = s.field;
  r.level = s.level;
  r.unit = s.unit;
  return r;
}

}  // namespace i2m::inspect
