// Eight characters tested at once: a 64-bit word holds them, one a byte, and
// each test below works on all eight bytes together. Header-only, shared by
// the library's number readings and the lister's block scans.
#ifndef KYV_WORDS_WORD_BYTES_H
#define KYV_WORDS_WORD_BYTES_H

#include <cstdint>

namespace kyv {

// A byte of 1 in each of the eight bytes: times c, the word of eight c.
inline constexpr uint64_t kEveryByte = 0x0101010101010101u;
// The high bit of each byte.
inline constexpr uint64_t kHighBits = kEveryByte * 0x80;

// Not zero when some byte of w is zero (exact for "some byte", though not
// for which).
constexpr uint64_t HasZeroByte(uint64_t w) {
  return (w - kEveryByte) & ~w & kHighBits;
}

// The high bit of each byte of w that is zero, exactly.
constexpr uint64_t ZeroBytes(uint64_t w) {
  constexpr uint64_t kLowBits = ~kHighBits;
  return ~(((w & kLowBits) + kLowBits) | w) & kHighBits;
}

}  // namespace kyv

#endif
