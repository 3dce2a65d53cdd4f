// The C library's choice, made here alone: its measure of a text, short
// compares and copies for session extraction, and the DLL's own in their
// place. msvcrt, the DLL's C library, leaves a memcmp of 15 or 17 characters
// to a call that reads a byte at a time, makes a call of a memcpy of a few
// bytes, and its strnlen reads a byte at a time through a loop slower than an
// unrolled one; glibc's are expanded in place or fast. Both versions are
// plain code, built everywhere, so that the tests run both.
#ifndef KYV_LOGREADING_CRT_H
#define KYV_LOGREADING_CRT_H

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kyv {

// Whether the library is built against msvcrt (CMake sets KYV_MSVCRT for the
// DLL).
inline constexpr bool kMsvcrt = KYV_MSVCRT != 0;

// Whether the C library's memchr beats the vector line scans on short lines:
// glibc's does, msvcrt's reads a byte at a time.
inline constexpr bool kFastMemchr = !kMsvcrt;

// Whether the C library's strnlen measures a text as fast as the vector
// measure of the line scans: glibc's does; msvcrt's reads a byte at a time.
inline constexpr bool kFastStrnlen = !kMsvcrt;

// The number of characters from p before the terminator, or max when the
// terminator does not come within max characters: sixteen tests a step (a
// test and a branch a character, as fast as branches go), each character
// read only after the one before it was found not to be the terminator, and
// inline in the search, whose windows it measures. Reads no character past
// the terminator nor past p + max.
inline std::size_t MeasureTextByHand(const char *p, std::size_t max) {
  constexpr std::size_t kStep = 16;
  std::size_t i = 0;
  for (; max - i >= kStep; i += kStep) {
    for (std::size_t k = 0; k < kStep; ++k) {
      if (p[i + k] == '\0') return i + k;
    }
  }
  for (; i < max; ++i) {
    if (p[i] == '\0') return i;
  }
  return max;
}

// Whether the n characters at p are those at s: four at a time, then one by
// one.
// REQUIRES: the n characters at p lie before the terminator.
inline bool SameCharsByWords(const char *p, const char *s, std::size_t n) {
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

// Copies the n characters at src to dst and no more: in pieces of 8 or 4
// that overlap at the end.
// REQUIRES: the ranges do not overlap.
inline void CopyCharsInPieces(char *dst, const char *src, std::size_t n) {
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

// How much of a text lies ahead of a position: the one scan that may run
// into the terminator, so that every later read knows where the text ends.
// As MeasureTextByHand.
inline std::size_t MeasureText(const char *p, std::size_t max) {
  if constexpr (kMsvcrt) return MeasureTextByHand(p, max);
  return strnlen(p, max);
}

// Whether the n characters at p are those at s.
// REQUIRES: the n characters at p lie before the terminator.
inline bool SameChars(const char *p, const char *s, std::size_t n) {
  if constexpr (kMsvcrt) return SameCharsByWords(p, s, n);
  return std::memcmp(p, s, n) == 0;
}

// Copies the n characters at src to dst and no more.
// REQUIRES: the ranges do not overlap.
inline void CopyChars(char *dst, const char *src, std::size_t n) {
  if constexpr (kMsvcrt) {
    CopyCharsInPieces(dst, src, n);
  } else {
    std::memcpy(dst, src, n);
  }
}

}  // namespace kyv

#endif
