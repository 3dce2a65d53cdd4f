// The line scan with SSE2, 16 line feed positions at a time. Each load lies
// inside [p, last + kWantedPairEnd), which the caller knows to hold no
// terminator, so nothing past the text is read.
#include <emmintrin.h>

#include <bit>

#include "logreading/line_scan.h"

namespace kyv {
namespace {

constexpr long kBlock = 16;

__m128i Load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__m128i Is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

}  // namespace

const char *FindWantedLine(const char *p, const char *last) {
  // A block at p reads up to p + 15 + kWantedPairEnd.
  while (last - p >= kBlock) {
    const __m128i first = Load(p + kWantedPairFirst);
    const __m128i second = Load(p + kWantedPairEnd);
    const __m128i n = Is(second, 'n');
    __m128i pairs =
        _mm_and_si128(_mm_or_si128(Is(first, 'I'), Is(first, 'E')), n);
    pairs = _mm_or_si128(pairs, _mm_and_si128(Is(first, 'D'), Is(second, 'i')));
    pairs = _mm_or_si128(pairs, _mm_and_si128(Is(first, 'R'), Is(second, 'e')));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(Is(Load(p), '\n'), pairs)));
    if (mask != 0) return p + std::countr_zero(mask);
    p += kBlock;
  }
  return FindWantedLineScalar(p, last);
}

}  // namespace kyv
