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

#include <cstddef>
#include <cstdint>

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

// The C library's atoi: white space skipped (blank, tab, LF, VT, FF, CR), an
// optional sign, decimal digits. Accumulated in 32 bits, wrapping on overflow.
inline int32_t ReadNumber(const char *p) {
  // Tab, LF, VT, FF and CR are the codes 9 to 13.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  uint32_t value = 0;  // unsigned, so that overflow wraps as it should
  for (; IsDigit(*p); ++p) value = value * 10u + uint32_t(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// Position of the line feed ending the line that holds p, or of the
// terminator when the line has none.
const char *FindLineEnd(const char *p);

// 1 when a line ended by a line feed, with more text after it, begins with a
// stamp; 0 otherwise.
int32_t TestLogBlock(const char *text);

}  // namespace kyv

#endif
