// The block scan with AVX2: as the SSE2 one, in lanes of 32 bytes. A line
// feed at i is judged with the bytes at i - 1 and i - 2, loaded from one
// and two bytes before the lane: so the first two bytes of the block, and
// the last ones that do not fill a lane, are judged a byte at a time.
#include <immintrin.h>

#include "lister/reading/block_scan_x86.h"

namespace kyv_lister {
namespace {

__m256i Load(const char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

__m256i Is(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// The 32 bytes at p that break the CR LF rule or are NULs: a line feed
// without a CR right before it, or with a second CR before that.
// REQUIRES: two readable bytes before p.
__m256i Faults(const char *p) {
  const __m256i here = Load(p);
  const __m256i lf = Is(here, '\n');
  const __m256i cr_before = Is(Load(p - 1), '\r');
  const __m256i cr_two_before = Is(Load(p - 2), '\r');
  const __m256i bad_lf = _mm256_and_si256(
      lf, _mm256_or_si256(_mm256_andnot_si256(cr_before, lf), cr_two_before));
  return _mm256_or_si256(bad_lf, Is(here, '\0'));
}

bool Any(__m256i v) { return _mm256_testz_si256(v, v) == 0; }

}  // namespace

BlockScan ScanBlockAvx2(char *p, std::size_t n) {
  BlockScan scan;
  constexpr std::size_t kStep = 64;
  constexpr std::size_t kLane = 32;
  std::size_t i = n < 2 ? n : 2;
  ScanBytes(p, 0, i, &scan);
  // While the line ends are CR LF, one test a step.
  for (; scan.crlf && i + kStep <= n; i += kStep) {
    if (Any(_mm256_or_si256(Faults(p + i), Faults(p + i + kLane)))) {
      ScanBytes(p, i, i + kStep, &scan);
    }
  }
  for (; scan.crlf && i + kLane <= n; i += kLane) {
    if (Any(Faults(p + i))) ScanBytes(p, i, i + kLane, &scan);
  }
  if (scan.crlf) {
    ScanBytes(p, i, n, &scan);
  } else {
    // The block is converted anyway: only NULs are left.
    scan.nuls += ReplaceNulsFrom(p + i, n - i);
  }
  _mm256_zeroupper();
  return scan;
}

}  // namespace kyv_lister
