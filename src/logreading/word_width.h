// The machine word's width, and the two choices made on it: whether the
// digits are read eight at a time, and how many positions a chunk of the
// line scan holds. The 64-bit library reads 64 positions a chunk, the 32-bit
// DLL 32.
#ifndef KYV_LOGREADING_WORD_WIDTH_H
#define KYV_LOGREADING_WORD_WIDTH_H

#include <cstdint>

namespace kyv {

// Whether the word-at-a-time readings pay: with 64-bit registers each test is
// an instruction or two, while a 32-bit build reads faster a character at a
// time.
inline constexpr bool kWordAtATime = sizeof(void *) >= sizeof(uint64_t);

// The wanted lines of a chunk: bit i stands for the position chunk + i. A
// chunk is as wide as a machine word: the more positions a scan leaves
// behind, the fewer scans, and the fewer hard-to-predict ends of a scan.
using ChunkMask = uintptr_t;
inline constexpr long kChunk = 8 * sizeof(ChunkMask);

}  // namespace kyv

#endif
