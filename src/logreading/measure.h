// How much of a text lies ahead of a position: the one scan that may run
// into the terminator, so that every later read knows where the text ends.
// One implementation per platform: measure_posix.cc (the C library's
// strnlen), measure_windows.cc (msvcrt's strnlen reads a byte at a time
// through a loop slower than an unrolled one).
#ifndef KYV_LOGREADING_MEASURE_H
#define KYV_LOGREADING_MEASURE_H

#include <cstddef>

namespace kyv {

// The number of characters from p before the terminator, or max when the
// terminator does not come within max characters. Reads no character past
// the terminator nor past p + max.
std::size_t MeasureText(const char *p, std::size_t max);

}  // namespace kyv

#endif
