// The line scans with SSE2, 16 positions at a time. A block of the wanted
// line scan at p needs the 16 characters from p (its line feeds) and the 18
// after them (the first three characters of each message), of which the
// first 16 are the next block's line feeds: three loads per block, each
// inside [p, last + kWantedReach - 1).
//
// A range that does not end on a whole block ends with one more block that
// ends at last and overlaps the one before; the positions already tested are
// masked off. Only a range shorter than a block is left to the portable scan.
//
// The measure of the text is the one scan that does not know where the text
// ends: it reads aligned blocks (below).
#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "logreading/line_scan_x86.h"

namespace kyv {
namespace {

constexpr long kBlock = kSse2Block;

__m128i Load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__m128i Is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

unsigned Mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// The line feeds of the block at p whose messages may be wanted: here holds
// the block's characters (its line feeds), message the 16 from
// p + kWantedAfter; the two characters after each message column are loaded
// here.
unsigned WantedMask(const char *p, __m128i here, __m128i message) {
  // MessageKey, lane by lane, and its four wanted values: two of them differ
  // in one bit only, and one compare takes both.
  static_assert((kDialKey | 2) == kIncomingKey);
  const __m128i key =
      _mm_add_epi8(_mm_sub_epi8(message, Load(p + kWantedAfter + 1)),
                   Load(p + kWantedAfter + 2));
  const __m128i wanted = _mm_or_si128(
      _mm_or_si128(Is(_mm_or_si128(key, _mm_set1_epi8(2)), char(kIncomingKey)),
                   Is(key, char(kEndKey))),
      Is(key, char(kRemoteKey)));
  return Mask(_mm_and_si128(Is(here, '\n'), wanted));
}

unsigned BarOrLineFeedMask(__m128i here) {
  return Mask(_mm_or_si128(Is(here, '|'), Is(here, '\n')));
}

unsigned LineFeedMask(__m128i here) { return Mask(Is(here, '\n')); }

unsigned WordEndMask(__m128i here) {
  return Mask(_mm_or_si128(_mm_or_si128(Is(here, ' '), Is(here, '\r')),
                           Is(here, '\n')));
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

// The first position in [p, last) whose character Of's mask holds, for a
// range of a block or more.
template <unsigned (*Of)(__m128i)>
const char *FindFirst(const char *p, const char *last) {
  for (; last - p >= kBlock; p += kBlock) {
    const unsigned mask = Of(Load(p));
    if (mask != 0) return p + std::countr_zero(mask);
  }
  if (p == last) return last;
  const char *block = last - kBlock;
  return FirstOf(block, Of(Load(block)) & UntestedMask(p, last), last);
}

}  // namespace

const char *Sse2Scans::FindWantedLine(const char *p, const char *last) {
  if (last - p < kBlock) return PortableScans::FindWantedLine(p, last);
  __m128i here = Load(p);
  for (; last - p >= kBlock; p += kBlock) {
    const __m128i next = Load(p + kBlock);
    const unsigned mask = WantedMask(p, here, next);
    if (mask != 0) return p + std::countr_zero(mask);
    here = next;
  }
  if (p == last) return last;
  const char *block = last - kBlock;
  return FirstOf(
      block, WantedMask(block, Load(block), Load(last)) & UntestedMask(p, last),
      last);
}

const char *Sse2Scans::FindWantedChunk(const char *p, const char *last,
                                       ChunkMask *wanted) {
  __m128i here = Load(p);
  for (; p <= last; p += kChunk) {
    ChunkMask mask = 0;
    for (long i = 0; i < kChunk; i += kBlock) {
      const __m128i next = Load(p + i + kBlock);
      mask |= ChunkMask{WantedMask(p + i, here, next)} << i;
      here = next;
    }
    if (mask != 0) {
      *wanted = mask;
      return p;
    }
  }
  *wanted = 0;
  return p;
}

const char *Sse2Scans::FindBarOrLineFeed(const char *p, const char *last) {
  if (last - p < kBlock) return PortableScans::FindBarOrLineFeed(p, last);
  return FindFirst<BarOrLineFeedMask>(p, last);
}

const char *Sse2Scans::FindLineFeed(const char *p, const char *last) {
  // Short ranges, the common case, one character at a time: a vector block
  // would not fit, and a library call costs more than the loop.
  if (last - p < kBlock) {
    while (p < last && *p != '\n') ++p;
    return p;
  }
  return FindFirst<LineFeedMask>(p, last);
}

const char *Sse2Scans::FindLastLineFeedOrLast(const char *p, const char *last) {
  if (last - p < kBlock) return PortableScans::FindLastLineFeedOrLast(p, last);
  // Block by block from the end; the first block may overlap the one after
  // it, whose positions hold no line feed.
  for (const char *block = last - kBlock;;) {
    const unsigned mask = LineFeedMask(Load(block));
    if (mask != 0) return block + (std::bit_width(mask) - 1);
    if (block == p) return last;
    block = block - p >= kBlock ? block - kBlock : p;
  }
}

const char *Sse2Scans::FindWordEnd(const char *p, const char *last) {
  if (last - p < kBlock) return PortableScans::FindWordEnd(p, last);
  return FindFirst<WordEndMask>(p, last);
}

// Up to the first aligned block a character at a time, as the block that
// holds p may begin before the text; then aligned blocks of kMeasureBlock
// characters. An aligned block never crosses a page's end, so reading the
// whole block that holds the terminator (or p + max - 1) reads nothing from
// a page the text does not reach: the blocks are read one after another, and
// none after the one that holds the terminator, so each begins in the text.
// The address sanitizer would take the reads past the terminator inside its
// block for overflows: it does not look at this function, and the guard page
// tests keep it from other pages.
[[gnu::no_sanitize_address]] std::size_t Sse2Scans::MeasureText(
    const char *p, std::size_t max) {
  static_assert(kMeasureBlock == sizeof(__m128i));
  const auto misalignment =
      static_cast<std::size_t>(reinterpret_cast<uintptr_t>(p) % kMeasureBlock);
  const std::size_t head =
      misalignment == 0 ? 0 : std::size_t(kMeasureBlock) - misalignment;
  std::size_t i = 0;
  for (; i < head; ++i) {
    if (i == max) return max;
    if (p[i] == '\0') return i;
  }
  const __m128i zero = _mm_setzero_si128();
  for (; i < max; i += kMeasureBlock) {
    const unsigned mask = Mask(_mm_cmpeq_epi8(
        _mm_load_si128(reinterpret_cast<const __m128i *>(p + i)), zero));
    if (mask != 0) {
      const std::size_t n = i + std::size_t(std::countr_zero(mask));
      return n < max ? n : max;
    }
  }
  return max;
}

}  // namespace kyv
