// How much of a text lies ahead of a position: the one scan that may run
// into the terminator, so that every later read knows where the text ends;
// and the search for a line feed in the text so measured. One
// implementation per platform: measure_posix.cc (the C library's strnlen and
// memchr), measure_windows.cc (msvcrt's read a byte at a time, through a
// loop slower than an unrolled one or a vector scan).
#ifndef KYV_LOGREADING_MEASURE_H
#define KYV_LOGREADING_MEASURE_H

#include <cstddef>

namespace kyv {

// The number of characters from p before the terminator, or max when the
// terminator does not come within max characters. Reads no character past
// the terminator nor past p + max.
std::size_t MeasureText(const char *p, std::size_t max);

// The first line feed in [p, last), or last.
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindLineFeedInText(const char *p, const char *last);

}  // namespace kyv

#endif
