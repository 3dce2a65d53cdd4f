// The short compares, searches and copies of session extraction in the DLL,
// without msvcrt: the compiler leaves a memcmp of 15 or 17 characters to it,
// its memcmp and memchr read a byte at a time, and its memcpy is a call for
// a few bytes; and how far GetItem first measures the text. The C library's
// are in posix/short_scans.h; CMake puts the folder of the platform's on the
// include path.
#ifndef KYV_LOGREADING_SHORT_SCANS_H
#define KYV_LOGREADING_SHORT_SCANS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logreading/line_scan.h"

namespace kyv {

// The windows of text that GetItem measures: the measure costs more per
// character than the scans after it, so it goes in short steps of the same
// length and measures little that the call does not read.
inline constexpr std::size_t kFirstWindow = 256;
inline constexpr std::size_t kLastWindow = 256;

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

// Copies the n characters at src to dst and no more: in pieces of 8 or 4
// that overlap at the end, where msvcrt's memcpy is a call for a few bytes.
// REQUIRES: the ranges do not overlap.
inline void CopyChars(char *dst, const char *src, std::size_t n) {
  if (n < sizeof(uint32_t)) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    return;
  }
  const std::size_t piece =
      n < sizeof(uint64_t) ? sizeof(uint32_t) : sizeof(uint64_t);
  for (std::size_t i = 0; i + piece < n; i += piece) {
    std::memcpy(dst + i, src + i, piece);
  }
  std::memcpy(dst + n - piece, src + n - piece, piece);
}

}  // namespace kyv

#endif
