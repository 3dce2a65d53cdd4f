// The line scan for processors without a vector scan of their own.
#include "logreading/line_scan.h"

namespace kyv {

const char *FindWantedLine(const char *p, const char *last) {
  return FindWantedLineScalar(p, last);
}

}  // namespace kyv
