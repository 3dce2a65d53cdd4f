// The chunk scan with AVX2, 32 positions at a time, for the processors that
// have it (scan_variants_x86.cc chooses at load).
#include <immintrin.h>

#include <cstdint>

#include "logreading/line_scan_x86.h"

namespace kyv {
namespace {

constexpr long kBlock = kAvx2Block;

__m256i Load(const char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

__m256i Is(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// As the SSE2 scan's WantedMask, for the 32 positions at p: a key is wanted
// when its entry in the table (in both halves of the register) is itself; a
// key with the high bit set looks up 0.
uint32_t WantedMask(const char *p, __m256i here) {
  const __m256i key = _mm256_add_epi8(
      _mm256_sub_epi8(Load(p + kWantedAfter), Load(p + kWantedAfter + 1)),
      Load(p + kWantedAfter + 2));
  const __m256i table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(kKeyTable.entry)));
  const __m256i wanted =
      _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, key), key);
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(Is(here, '\n'), wanted)));
}

}  // namespace

const char *Avx2Scans::FindWantedChunk(const char *p, const char *last,
                                       ChunkMask *wanted) {
  for (; p <= last; p += kChunk) {
    ChunkMask mask = 0;
    for (long i = 0; i < kChunk; i += kBlock) {
      mask |= ChunkMask{WantedMask(p + i, Load(p + i))} << i;
    }
    if (mask != 0) {
      *wanted = mask;
      return p;
    }
  }
  *wanted = 0;
  return p;
}

}  // namespace kyv
