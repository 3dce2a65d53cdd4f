// The scan for the lines that session extraction reads: a line feed whose
// next line's message column, 16 characters after the line feed, holds the
// first character of "Incoming call:", "Dial: ", "End EMSI session:" or
// "Remote ". Every other line is passed over without a test of its own.
//
// Two implementations of each scan, chosen in CMake: SSE2
// (line_scan_sse2.cc) and the portable loop (line_scan_portable.cc). The
// scalar ones are always built: the vector scans finish with them, and the
// tests compare the two.
#ifndef KYV_LOGREADING_LINE_SCAN_H
#define KYV_LOGREADING_LINE_SCAN_H

namespace kyv {

// The message column of the line after a line feed, counted from it.
inline constexpr int kWantedAfter = 16;

constexpr bool IsWantedFirst(char c) {
  return c == 'I' || c == 'D' || c == 'E' || c == 'R';
}

// The first line feed in [p, last) with a wanted character kWantedAfter
// characters on, or last.
// REQUIRES: p <= last, and [p, last + kWantedAfter) holds no terminator.
const char *FindWantedLine(const char *p, const char *last);
const char *FindWantedLineScalar(const char *p, const char *last);

// The first "|" or line feed in [p, last), or last: the end of a dial
// line's search for its "|".
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindBarOrLineFeed(const char *p, const char *last);
const char *FindBarOrLineFeedScalar(const char *p, const char *last);

// The first line feed in [p, last), or last.
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindLineFeed(const char *p, const char *last);
const char *FindLineFeedScalar(const char *p, const char *last);

}  // namespace kyv

#endif
