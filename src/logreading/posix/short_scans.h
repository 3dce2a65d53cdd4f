// The short compares, searches and copies of session extraction, inline,
// with the C library: the compiler expands a short memcmp in place, and
// memchr and memcpy are fast; and how far GetItem first measures the text.
// The DLL's own are in windows/short_scans.h; CMake puts the folder of the
// platform's on the include path.
#ifndef KYV_LOGREADING_SHORT_SCANS_H
#define KYV_LOGREADING_SHORT_SCANS_H

#include <cstddef>
#include <cstring>

#include "logreading/line_scan.h"

namespace kyv {

// The first window of text that GetItem measures: strnlen is fast, so one
// that holds most sessions whole.
inline constexpr std::size_t kFirstWindow = 768;
// The longest window: a long line is measured in few calls.
inline constexpr std::size_t kLastWindow = std::size_t{1} << 20;

// Whether the n characters at p are those at s.
// REQUIRES: the n characters at p lie before the terminator.
inline bool SameChars(const char *p, const char *s, std::size_t n) {
  return std::memcmp(p, s, n) == 0;
}

// The first line feed in [p, last), or last: the C library's memchr.
// REQUIRES: p <= last, and [p, last) holds no terminator.
inline const char *FindLineFeedInText(const char *p, const char *last) {
  return FindLineFeedScalar(p, last);
}

// Copies the n characters at src to dst and no more.
// REQUIRES: the ranges do not overlap.
inline void CopyChars(char *dst, const char *src, std::size_t n) {
  std::memcpy(dst, src, n);
}

}  // namespace kyv

#endif
