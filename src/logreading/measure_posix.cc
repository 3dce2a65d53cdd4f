#include <string.h>

#include "logreading/line_scan.h"
#include "logreading/measure.h"

namespace kyv {

std::size_t MeasureText(const char *p, std::size_t max) {
  return strnlen(p, max);
}

const char *FindLineFeedInText(const char *p, const char *last) {
  return FindLineFeedScalar(p, last);
}

}  // namespace kyv
