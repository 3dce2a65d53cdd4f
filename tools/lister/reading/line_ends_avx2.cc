// The conversion with AVX2, 32 bytes a step. In a log most steps hold at
// most one line feed that takes a CR: the step is written whole, then the
// bytes from that line feed on are written again one byte further on, and
// the CR goes in between, with no branch on where it is. Steps with more
// (runs of short lines), or with NULs, are spread out eight bytes at a
// time, as the SSSE3 version does. Two CRs in a row, which a line feed may
// end, are left to the byte at a time path.
//
// Built with AVX2, called only where the processor has it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "lister/reading/line_ends_spread.h"
#include "lister/reading/line_ends_x86.h"

namespace kyv_lister {

std::size_t ConvertLineEndsAvx2(const char *p, std::size_t n, char *out,
                                LineEndState *state) {
  constexpr long kStep = 32;
  const char *const stop = p + n;
  char *slow = out;
  if (state->held_crs != 0) p = ConvertBytesTo(p, p, stop, &slow, state);
  char *o = slow;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  // The byte before p is a CR, already written (its line feed, if one
  // follows, takes no other).
  uint32_t cr_before = 0;
  uint32_t changes = 0;
  // A step reads on to the end of the next one, for the bytes it writes
  // again.
  while (stop - p >= 2 * kStep) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const auto crs =
        uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
    const uint32_t after_cr = (crs << 1) | cr_before;
    if ((crs & after_cr) != 0) {
      // Two CRs in a row, which a line feed may end: the slow path from
      // the first, the one before p too.
      slow = o - cr_before;
      p = ConvertBytesTo(p - cr_before, p + kStep, stop, &slow, state);
      o = slow;
      cr_before = 0;
      continue;
    }
    const __m256i is_nul = _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256());
    const auto nuls = uint32_t(_mm256_movemask_epi8(is_nul));
    if (nuls != 0) {
      bytes = _mm256_or_si256(bytes, _mm256_and_si256(is_nul, lf));
      state->nuls += BitsSet(nuls);
    }
    const auto lfs =
        uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
    const uint32_t takes_cr = lfs & ~after_cr;
    changes |= takes_cr | nuls;
    cr_before = crs >> (kStep - 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), bytes);
    if (((takes_cr & (takes_cr - 1)) | nuls) == 0) {
      // The bytes from the line feed on are read again. Where none takes
      // a CR, the next step's bytes and a CR are written past the step, to
      // be overwritten.
      const auto at = unsigned(
          __builtin_ctzll(uint64_t{takes_cr} | (uint64_t{1} << kStep)));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i *>(o + at + 1),
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + at)));
      o[at] = '\r';
      o += kStep + (takes_cr != 0 ? 1 : 0);
    } else {
      SpreadSixteen(_mm256_castsi256_si128(bytes), takes_cr & 0xffff, &o);
      SpreadSixteen(_mm256_extracti128_si256(bytes, 1), takes_cr >> 16, &o);
    }
    p += kStep;
  }
  state->changed |= changes != 0;
  slow = o - cr_before;
  ConvertBytesTo(p - cr_before, stop, stop, &slow, state);
  return std::size_t(slow - out);
}

}  // namespace kyv_lister
