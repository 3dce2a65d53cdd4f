// The short compares and searches of session extraction in the DLL, without
// msvcrt: the compiler leaves a memcmp of 15 or 17 characters to it, and its
// memcmp and memchr read a byte at a time. The C library's are in
// posix/short_scans.h; CMake puts the folder of the platform's on the include
// path.
#ifndef KYV_LOGREADING_SHORT_SCANS_H
#define KYV_LOGREADING_SHORT_SCANS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logreading/line_scan.h"

namespace kyv {

// Whether the n characters at p are those at s: four at a time, then one by
// one.
// REQUIRES: the n characters at p lie before the terminator.
inline bool SameChars(const char *p, const char *s, std::size_t n) {
  for (; n >= sizeof(uint32_t); n -= sizeof(uint32_t)) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, s, sizeof b);
    if (a != b) return false;
    p += sizeof a;
    s += sizeof b;
  }
  for (; n > 0; --n) {
    if (*p++ != *s++) return false;
  }
  return true;
}

// The first line feed in [p, last), or last: the vector line scan.
// REQUIRES: p <= last, and [p, last) holds no terminator.
inline const char *FindLineFeedInText(const char *p, const char *last) {
  return FindLineFeed(p, last);
}

}  // namespace kyv

#endif
