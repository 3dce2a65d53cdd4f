// The layout of a log line and the small text tests built on it.
//
// A log line begins with a 15-character stamp of day, month and time, and its
// message begins at column 15:
//
//   14.03 10:15:02 Dial: 555-0100 |
//
// Every function here reads a NUL-terminated text and never reads past its
// terminator.
#ifndef KYV_LOGREADING_LOGTEXT_H
#define KYV_LOGREADING_LOGTEXT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "words/word_bytes.h"

namespace kyv {

// Length of the line stamp "DD.MM hh:mm:ss "; the message column.
inline constexpr std::size_t kStampLength = 15;

// A decimal digit "0" to "9".
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when a line stamp begins at p: "." at offset 2, blanks at 5 and 14,
// ":" at 8 and 11, a decimal digit at 0. No other character is judged; a text
// that ends before offset 14 holds no stamp.
inline bool IsLineStamp(const char *p) {
  // The columns are read in order and the first that fails ends the test,
  // so none past the terminator is read. The free columns need only not be
  // the terminator; every other column fails on it.
  return IsDigit(p[0]) && p[1] != '\0' && p[2] == '.' && p[3] != '\0' &&
         p[4] != '\0' && p[5] == ' ' && p[6] != '\0' && p[7] != '\0' &&
         p[8] == ':' && p[9] != '\0' && p[10] != '\0' && p[11] == ':' &&
         p[12] != '\0' && p[13] != '\0' && p[14] == ' ';
}

// True when the text at p begins with prefix (exact, case matters). An empty
// prefix matches; a text that ends first does not.
bool StartsWith(const char *p, const char *prefix);

// Word-at-a-time digits (word_bytes.h). A word holds the eight characters
// from some position, the first in its lowest byte whatever the processor's
// byte order, so that each test below reads all eight at once.

// The eight characters at p as a word.
// REQUIRES: the eight characters at p lie in the text.
inline uint64_t LoadWord(const char *p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t reversed = 0;
    for (int i = 0; i < 8; ++i) {
      reversed |= (word >> (8 * i) & 0xFF) << (56 - 8 * i);
    }
    word = reversed;
  }
  return word;
}

// Each byte less "0" (as an exclusive or): the digits become 0 to 9 and
// every other character something else.
inline uint64_t DigitValues(uint64_t word) { return word ^ (kEveryByte * '0'); }

// The high bit of each byte of values that is not 0 to 9. The low seven bits
// plus 0x76 reach the high bit from 10 on and never carry into the next
// byte; a byte with its own high bit set is no digit either.
inline uint64_t NonDigits(uint64_t values) {
  return (((values & (kEveryByte * 0x7F)) + kEveryByte * 0x76) | values) &
         kHighBits;
}

// Each byte k of digit values (0 to 9, or 0 where no digit counts) becomes
// 10 * byte k + byte k + 1: the two-digit number that begins there.
inline uint64_t DigitPairs(uint64_t values) {
  return (values * (10 * 256 + 1)) >> 8;
}

// When the eight characters at p begin with one to seven digits, their
// number goes to *value and their count to *count; false otherwise (no
// digit, or eight).
// REQUIRES: the eight characters at p lie in the text.
inline bool ReadShortNumber(const char *p, uint32_t *value, int *count) {
  uint64_t values = DigitValues(LoadWord(p));
  const uint64_t non_digits = NonDigits(values);
  // The first non-digit's high bit, counted in bytes, is the digits' count
  // (8 when there is none).
  const int n = std::countr_zero(non_digits) / 8;
  if (n == 0 || n == 8) return false;
  // The digits moved up to the highest bytes, below them zeros: the number
  // with leading zeros, summed two, four and eight digits at a time.
  values <<= 8 * (8 - n);
  values = DigitPairs(values) & 0x00FF00FF00FF00FFu;
  values = ((values * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  *value =
      static_cast<uint32_t>((values * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
  *count = n;
  return true;
}

// The C library's atoi: white space skipped (blank, tab, LF, VT, FF, CR), an
// optional sign, decimal digits. Accumulated in 32 bits, wrapping on overflow.
int32_t ReadNumber(const char *p);

// Position of the line feed ending the line that holds p, or of the
// terminator when the line has none.
const char *FindLineEnd(const char *p);

// 1 when a line ended by a line feed, with more text after it, begins with a
// stamp; 0 otherwise.
int32_t TestLogBlock(const char *text);

}  // namespace kyv

#endif
