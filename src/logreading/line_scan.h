// The scan for the lines that session extraction reads: a line feed whose
// next line's message column (16 characters after the line feed) begins with
// one of the pairs "In", "Di", "En", "Re", the first two characters of
// "Incoming call:", "Dial: ", "End EMSI session:" and "Remote ". Every other
// line is passed over without a test of its own.
//
// Two implementations of FindWantedLine: a vector one where the processor
// has one (line_scan_sse2.cc) and the portable loop (line_scan_portable.cc),
// chosen in CMake. FindWantedLineScalar is always built: the vector scan
// finishes with it, and the tests compare the two.
#ifndef KYV_LOGREADING_LINE_SCAN_H
#define KYV_LOGREADING_LINE_SCAN_H

namespace kyv {

// Where the pair stands after a line feed: the message column of the line
// after it, and the character after that.
inline constexpr int kWantedPairFirst = 16;
inline constexpr int kWantedPairEnd = 17;

// Whether first and second begin one of the wanted messages.
constexpr bool IsWantedPair(char first, char second) {
  return (second == 'n' && (first == 'I' || first == 'E')) ||
         (first == 'D' && second == 'i') || (first == 'R' && second == 'e');
}

// The first line feed in [p, last) followed by a wanted pair, or last.
// REQUIRES: p <= last, and [p, last + kWantedPairEnd) holds no terminator.
const char *FindWantedLine(const char *p, const char *last);
const char *FindWantedLineScalar(const char *p, const char *last);

}  // namespace kyv

#endif
