// The line scans with SSE2, 16 positions at a time. A block of the wanted
// line scan at p needs the 16 characters from p (its line feeds) and the 16
// after them (the message columns), which the next block reuses as its own
// line feeds: one load per block, each inside [p, last + kWantedAfter).
#include <emmintrin.h>

#include <bit>

#include "logreading/line_scan.h"

namespace kyv {
namespace {

constexpr long kBlock = 16;
static_assert(kBlock == kWantedAfter);

__m128i Load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__m128i Is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// "D" and "E" differ in the lowest bit only.
static_assert(('D' | 1) == 'E');

}  // namespace

const char *FindWantedLine(const char *p, const char *last) {
  if (last - p < kBlock) return FindWantedLineScalar(p, last);
  __m128i here = Load(p);
  for (; last - p >= kBlock; p += kBlock) {
    const __m128i next = Load(p + kBlock);
    const __m128i wanted =
        _mm_or_si128(_mm_or_si128(Is(_mm_or_si128(next, _mm_set1_epi8(1)), 'E'),
                                  Is(next, 'I')),
                     Is(next, 'R'));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(Is(here, '\n'), wanted)));
    if (mask != 0) return p + std::countr_zero(mask);
    here = next;
  }
  return FindWantedLineScalar(p, last);
}

const char *FindBarOrLineFeed(const char *p, const char *last) {
  for (; last - p >= kBlock; p += kBlock) {
    const __m128i here = Load(p);
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(Is(here, '|'), Is(here, '\n'))));
    if (mask != 0) return p + std::countr_zero(mask);
  }
  return FindBarOrLineFeedScalar(p, last);
}

}  // namespace kyv
