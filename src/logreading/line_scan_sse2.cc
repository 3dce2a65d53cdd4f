// The line scans with SSE2, 16 positions at a time. A block of the wanted
// line scan at p needs the 16 characters from p (its line feeds) and the 16
// after them (the message columns), which the next block reuses as its own
// line feeds: one load per block, each inside [p, last + kWantedAfter).
//
// A range that does not end on a whole block ends with one more block that
// ends at last and overlaps the one before; the positions already tested are
// masked off. Only a range shorter than a block is left to the scalar scan.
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

unsigned Mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// "D" and "E" differ in the lowest bit only.
static_assert(('D' | 1) == 'E');

// The line feeds of the block at here whose message columns, in next, hold
// a wanted first character.
unsigned WantedMask(__m128i here, __m128i next) {
  const __m128i wanted =
      _mm_or_si128(_mm_or_si128(Is(_mm_or_si128(next, _mm_set1_epi8(1)), 'E'),
                                Is(next, 'I')),
                   Is(next, 'R'));
  return Mask(_mm_and_si128(Is(here, '\n'), wanted));
}

unsigned BarOrLineFeedMask(__m128i here) {
  return Mask(_mm_or_si128(Is(here, '|'), Is(here, '\n')));
}

// The positions of a block at last - kBlock that the blocks from p, stopped
// short of last, have not tested yet.
unsigned UntestedMask(const char *p, const char *last) {
  return ~0u << (kBlock - (last - p));
}

// The first of mask's positions in the block at block, or last for none.
const char *FirstOf(const char *block, unsigned mask, const char *last) {
  return mask != 0 ? block + std::countr_zero(mask) : last;
}

}  // namespace

const char *FindWantedLine(const char *p, const char *last) {
  if (last - p < kBlock) return FindWantedLineScalar(p, last);
  __m128i here = Load(p);
  for (; last - p >= kBlock; p += kBlock) {
    const __m128i next = Load(p + kBlock);
    const unsigned mask = WantedMask(here, next);
    if (mask != 0) return p + std::countr_zero(mask);
    here = next;
  }
  if (p == last) return last;
  const char *block = last - kBlock;
  return FirstOf(
      block, WantedMask(Load(block), Load(last)) & UntestedMask(p, last), last);
}

const char *FindBarOrLineFeed(const char *p, const char *last) {
  if (last - p < kBlock) return FindBarOrLineFeedScalar(p, last);
  for (; last - p >= kBlock; p += kBlock) {
    const unsigned mask = BarOrLineFeedMask(Load(p));
    if (mask != 0) return p + std::countr_zero(mask);
  }
  if (p == last) return last;
  const char *block = last - kBlock;
  return FirstOf(block, BarOrLineFeedMask(Load(block)) & UntestedMask(p, last),
                 last);
}

const char *FindLineFeed(const char *p, const char *last) {
  // Short ranges, the common case, one character at a time: a vector block
  // would not fit, and a library call costs more than the loop.
  if (last - p < kBlock) {
    while (p < last && *p != '\n') ++p;
    return p;
  }
  for (; last - p >= kBlock; p += kBlock) {
    const unsigned mask = Mask(Is(Load(p), '\n'));
    if (mask != 0) return p + std::countr_zero(mask);
  }
  if (p == last) return last;
  const char *block = last - kBlock;
  return FirstOf(block, Mask(Is(Load(block), '\n')) & UntestedMask(p, last),
                 last);
}

}  // namespace kyv
