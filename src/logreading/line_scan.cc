/*
 * Plain scans over [p, last) that return the position of the first match, or last itself when
 * there is none, so callers need no null check.
 */
#include "logreading/line_scan.h"

#include <cstddef>
#include <cstring>

namespace kyv {

const char *FindWantedLineScalar(const char *p, const char *last) {
  while (p < last) {
    const void *lf = std::memchr(p, '\n', std::size_t(last - p));
    if (lf == nullptr) return last;
    p = static_cast<const char *>(lf);
    // This character can lie beyond last, so readable text must follow the range.
    if (IsWantedFirst(p[kWantedAfter])) return p;
    ++p;
  }
  return last;
}

const char *FindBarOrLineFeedScalar(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '|' || *p == '\n') return p;
  }
  return last;
}

const char *FindLineFeedScalar(const char *p, const char *last) {
  const void *lf = std::memchr(p, '\n', std::size_t(last - p));
  return lf != nullptr ? static_cast<const char *>(lf) : last;
}

}  // namespace kyv
