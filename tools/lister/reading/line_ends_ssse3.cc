// The conversion with SSSE3, 16 bytes a step and no branch on where the
// line feeds are: each half of a step is spread out by one shuffle, with a
// CR before each line feed that has none, and written whole; the output
// moves on by the half's bytes and its CRs. NULs are made line feeds
// first. Two CRs in a row, which a line
// feed may end, are left to the byte at a time path.
//
// Built with SSSE3, called only where the processor has it.
#include <tmmintrin.h>

#include <cstddef>

#include "lister/reading/line_ends_spread.h"
#include "lister/reading/line_ends_x86.h"

namespace kyv_lister {

std::size_t ConvertLineEndsSsse3(const char *p, std::size_t n, char *out,
                                 LineEndState *state) {
  constexpr long kStep = 16;
  const char *const stop = p + n;
  char *slow = out;
  if (state->held_crs != 0) p = ConvertBytesTo(p, p, stop, &slow, state);
  char *o = slow;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // The byte before p is a CR, already written (its line feed, if one
  // follows, takes no other).
  unsigned cr_before = 0;
  unsigned changes = 0;
  while (stop - p >= kStep) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    const unsigned after_cr = (crs << 1) | cr_before;
    if ((crs & after_cr) != 0) {
      // Two CRs in a row, which a line feed may end: the slow path from
      // the first, the one before p too.
      slow = o - cr_before;
      p = ConvertBytesTo(p - cr_before, p + kStep, stop, &slow, state);
      o = slow;
      cr_before = 0;
      continue;
    }
    const __m128i is_nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
    const auto nuls = unsigned(_mm_movemask_epi8(is_nul));
    if (nuls != 0) {
      bytes = _mm_or_si128(bytes, _mm_and_si128(is_nul, lf));
      state->nuls += BitsSet(nuls);
    }
    const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    const unsigned takes_cr = lfs & ~after_cr;
    changes |= takes_cr | nuls;
    cr_before = crs >> (kStep - 1);
    SpreadSixteen(bytes, takes_cr, &o);
    p += kStep;
  }
  state->changed |= changes != 0;
  slow = o - cr_before;
  ConvertBytesTo(p - cr_before, stop, stop, &slow, state);
  return std::size_t(slow - out);
}

}  // namespace kyv_lister
