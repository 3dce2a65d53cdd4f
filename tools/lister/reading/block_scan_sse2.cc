// The block scan with SSE2, 64 bytes a step (AVX2's chosen instead where the
// processor has it), and the search for a window's last line feed, 16 bytes
// a step back. A line feed at i is judged with the
// bytes at i - 1 and i - 2, loaded from one and two bytes before the lane:
// so the first two bytes of the block, and the last ones that do not fill a
// lane, are judged a byte at a time.
#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "lister/reading/block_scan_x86.h"

namespace kyv_lister {
namespace {

__m128i Load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__m128i Is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// The 16 bytes at p that break the CR LF rule or are NULs: a line feed
// without a CR right before it, or with a second CR before that.
// REQUIRES: two readable bytes before p.
__m128i Faults(const char *p) {
  const __m128i here = Load(p);
  const __m128i lf = Is(here, '\n');
  const __m128i cr_before = Is(Load(p - 1), '\r');
  const __m128i cr_two_before = Is(Load(p - 2), '\r');
  const __m128i bad_lf = _mm_and_si128(
      lf, _mm_or_si128(_mm_andnot_si128(cr_before, lf), cr_two_before));
  return _mm_or_si128(bad_lf, Is(here, '\0'));
}

bool Any(__m128i v) { return _mm_movemask_epi8(v) != 0; }

// The bits set of a lane's mask: counted here, since a popcount without
// its instruction is a library call.
std::size_t BitsSet(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0f0fu;
  return (mask + (mask >> 8)) & 0x1fu;
}

// Replaces the NULs of the 16 bytes at p with line feeds; how many there
// were.
std::size_t ReplaceNuls(char *p) {
  const __m128i here = Load(p);
  const __m128i nul = Is(here, '\0');
  const int mask = _mm_movemask_epi8(nul);
  if (mask == 0) return 0;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                   _mm_or_si128(here, _mm_and_si128(nul, _mm_set1_epi8('\n'))));
  return BitsSet(unsigned(mask));
}

}  // namespace

// The C library's search finds each NUL, and the runs from there are
// replaced a lane at a time.
std::size_t ReplaceNulsFrom(char *p, std::size_t n) {
  constexpr long kLane = 16;
  char *const stop = p + n;
  std::size_t nuls = 0;
  while ((p = static_cast<char *>(
              std::memchr(p, '\0', std::size_t(stop - p)))) != nullptr) {
    // The lane at the NUL holds one at least: p moves on.
    std::size_t in_lane;
    while (stop - p >= kLane && (in_lane = ReplaceNuls(p)) != 0) {
      nuls += in_lane;
      p += kLane;
    }
    if (stop - p < kLane) {
      for (; p < stop; ++p) {
        if (*p == '\0') {
          *p = '\n';
          ++nuls;
        }
      }
      break;
    }
  }
  return nuls;
}

const char *FindLastLineFeed(const char *from, const char *to) {
  constexpr long kLane = 16;
  while (to - from >= kLane) {
    const int lfs = _mm_movemask_epi8(Is(Load(to - kLane), '\n'));
    if (lfs != 0) return to - kLane + (31 - std::countl_zero(unsigned(lfs)));
    to -= kLane;
  }
  return FindLastLineFeedBytes(from, to);
}

std::span<const ScanBlockFunction> BlockScans() {
  static const ScanBlockFunction all[] = {ScanBlockAvx2, ScanBlockSse2,
                                          ScanBlockWords};
  static const std::span<const ScanBlockFunction> here =
      __builtin_cpu_supports("avx2") ? std::span(all)
                                     : std::span(all).subspan(1);
  return here;
}

BlockScan ScanBlock(char *p, std::size_t n) {
  static const ScanBlockFunction fastest = BlockScans().front();
  return fastest(p, n);
}

BlockScan ScanBlockSse2(char *p, std::size_t n) {
  BlockScan scan;
  constexpr std::size_t kStep = 64;
  constexpr std::size_t kLane = 16;
  std::size_t i = n < 2 ? n : 2;
  ScanBytes(p, 0, i, &scan);
  // While the line ends are CR LF, one test a step.
  for (; scan.crlf && i + kStep <= n; i += kStep) {
    const __m128i faults = _mm_or_si128(
        _mm_or_si128(Faults(p + i), Faults(p + i + kLane)),
        _mm_or_si128(Faults(p + i + 2 * kLane), Faults(p + i + 3 * kLane)));
    if (Any(faults)) ScanBytes(p, i, i + kStep, &scan);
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
  return scan;
}

}  // namespace kyv_lister
