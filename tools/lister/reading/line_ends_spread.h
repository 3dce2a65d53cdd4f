// The spread of eight bytes by one shuffle, shared by the SSSE3 and the
// AVX2 conversions. Everything here is local to each file that includes it
// (an unnamed namespace): each is built for other instructions, and a
// shared copy of the code could run where the processor lacks them.
#ifndef KYV_TOOLS_LISTER_READING_LINE_ENDS_SPREAD_H
#define KYV_TOOLS_LISTER_READING_LINE_ENDS_SPREAD_H

#include <tmmintrin.h>

#include <cstdint>

namespace kyv_lister {
namespace {

// For each mask of the line feeds of eight bytes that take a CR: where each
// byte of the output comes from (8 is a CR), and how many bytes there are.
struct Spreads {
  alignas(16) uint8_t from[256][16];
  uint8_t length[256];
};

consteval Spreads MakeSpreads() {
  Spreads spreads{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned k = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i) & 1) spreads.from[mask][k++] = 8;
      spreads.from[mask][k++] = uint8_t(i);
    }
    spreads.length[mask] = uint8_t(k);
    // The rest is written too, and overwritten by what follows.
    for (; k < 16; ++k) spreads.from[mask][k] = 0x80;
  }
  return spreads;
}

constexpr Spreads kSpreads = MakeSpreads();

// Writes the eight bytes in the low half of bytes, spread by mask, at *o
// (16 bytes are written); the high half of bytes holds CRs.
inline void Spread(__m128i bytes, unsigned mask, char **o) {
  const __m128i from =
      _mm_load_si128(reinterpret_cast<const __m128i *>(kSpreads.from[mask]));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(*o),
                   _mm_shuffle_epi8(bytes, from));
  *o += kSpreads.length[mask];
}

// The bits set in mask: counted here, since a popcount without its
// instruction is a library call.
inline unsigned BitsSet(uint32_t mask) {
  mask = mask - ((mask >> 1) & 0x55555555u);
  mask = (mask & 0x33333333u) + ((mask >> 2) & 0x33333333u);
  mask = (mask + (mask >> 4)) & 0x0f0f0f0fu;
  return (mask * 0x01010101u) >> 24;
}

// Writes the 16 bytes, a CR before each line feed in takes_cr.
inline void SpreadSixteen(__m128i bytes, unsigned takes_cr, char **o) {
  const __m128i cr = _mm_set1_epi8('\r');
  Spread(_mm_unpacklo_epi64(bytes, cr), takes_cr & 0xff, o);
  Spread(_mm_unpackhi_epi64(bytes, cr), (takes_cr >> 8) & 0xff, o);
}

}  // namespace
}  // namespace kyv_lister

#endif
