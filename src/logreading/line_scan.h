// The scan for the lines that session extraction reads: a line feed whose
// next line's message, 16 characters after the line feed, begins with the
// first three characters of "Incoming call:", "Dial: ", "End EMSI session:"
// or "Remote ", or with others of the same key (MessageKey), which the caller
// then tells apart. Every other line is passed over without a test of its
// own.
//
// Two implementations of each scan, chosen in CMake: SSE2
// (line_scan_sse2.cc, with an AVX2 chunk scan chosen at load where the
// processor has it: line_scan_avx2.cc) and the portable loop
// (line_scan_portable.cc). The scalar ones are always built: the vector scans
// finish with them, and the tests compare them.
#ifndef KYV_LOGREADING_LINE_SCAN_H
#define KYV_LOGREADING_LINE_SCAN_H

#include <cstdint>
#include <initializer_list>

namespace kyv {

// The message column of the line after a line feed, counted from it, and
// the characters of the message that the scan judges.
inline constexpr int kWantedAfter = 16;
inline constexpr int kWantedLength = 3;
// How far past a position the scan reads.
inline constexpr int kWantedReach = kWantedAfter + kWantedLength;

// The key of a message's first three characters, in 8 bits as a vector lane
// computes it. The four wanted beginnings have four keys, each with its own
// low four bits and the high bit clear, so that one table of 16 (kKeyTable)
// tells them; the log's other messages ("Receiving", "Ring", "EMSI
// handshake", ...) have none of them.
constexpr unsigned char MessageKey(char a, char b, char c) {
  return static_cast<unsigned char>(a - b + c);
}
inline constexpr unsigned char kIncomingKey = MessageKey('I', 'n', 'c');
inline constexpr unsigned char kDialKey = MessageKey('D', 'i', 'a');
inline constexpr unsigned char kEndKey = MessageKey('E', 'n', 'd');
inline constexpr unsigned char kRemoteKey = MessageKey('R', 'e', 'm');

// The wanted key whose low four bits are i at entry i. Every other entry has
// other low bits than its index, so that no key equals it.
struct KeyTable {
  unsigned char entry[16];
};
constexpr KeyTable MakeKeyTable() {
  KeyTable t{};
  for (unsigned i = 0; i < 16; ++i)
    t.entry[i] = static_cast<unsigned char>(~i & 0x0F);
  for (const unsigned char key : {kIncomingKey, kDialKey, kEndKey, kRemoteKey})
    t.entry[key & 0x0F] = key;
  return t;
}
inline constexpr KeyTable kKeyTable = MakeKeyTable();
static_assert(kKeyTable.entry[kIncomingKey & 0x0F] == kIncomingKey &&
                  kKeyTable.entry[kDialKey & 0x0F] == kDialKey &&
                  kKeyTable.entry[kEndKey & 0x0F] == kEndKey &&
                  kKeyTable.entry[kRemoteKey & 0x0F] == kRemoteKey,
              "each wanted key has low four bits of its own");
static_assert((kIncomingKey | kDialKey | kEndKey | kRemoteKey) < 0x80,
              "a vector table lookup gives 0 for a key with the high bit");

// Whether a key is wanted: its table entry is itself.
constexpr bool IsWantedKey(unsigned char key) {
  return kKeyTable.entry[key & 0x0F] == key;
}

// Whether the message at m may be one the scan wants.
// REQUIRES: the three characters at m lie before the terminator.
constexpr bool IsWantedMessage(const char *m) {
  return IsWantedKey(MessageKey(m[0], m[1], m[2]));
}

// The first line feed in [p, last) followed by a wanted message, or last.
// REQUIRES: p <= last, and [p, last + kWantedReach - 1) holds no terminator.
const char *FindWantedLine(const char *p, const char *last);
const char *FindWantedLineScalar(const char *p, const char *last);

// The wanted lines of a chunk: bit i stands for the position chunk + i. A
// chunk is as wide as a machine word: the more positions a scan leaves
// behind, the fewer scans, and the fewer hard-to-predict ends of a scan.
using ChunkMask = uintptr_t;
inline constexpr long kChunk = 8 * sizeof(ChunkMask);

// The first chunk at p, p + kChunk, ... up to last whose wanted line feeds
// are not none; *wanted gets them, bit i for the chunk's position i. When no
// chunk up to last has one, the chunk after them, with *wanted 0.
// REQUIRES: p <= last + kChunk, and [p, last + kChunk + kWantedReach - 1)
// holds no terminator.
const char *FindWantedChunk(const char *p, const char *last, ChunkMask *wanted);
const char *FindWantedChunkScalar(const char *p, const char *last,
                                  ChunkMask *wanted);

// The first "|" or line feed in [p, last), or last: the end of a dial
// line's search for its "|".
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindBarOrLineFeed(const char *p, const char *last);
const char *FindBarOrLineFeedScalar(const char *p, const char *last);

// The first line feed in [p, last), or last.
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindLineFeed(const char *p, const char *last);
const char *FindLineFeedScalar(const char *p, const char *last);

// The last line feed in [p, last), or last: the walk back to a line's start.
// REQUIRES: p <= last, and [p, last) lies in the text (its terminator at most
// at last - 1).
const char *FindLastLineFeed(const char *p, const char *last);
const char *FindLastLineFeedScalar(const char *p, const char *last);

// The first blank, CR or line feed in [p, last), or last: the end of the
// remote's word.
// REQUIRES: p <= last, and [p, last) holds no terminator.
const char *FindWordEnd(const char *p, const char *last);
const char *FindWordEndScalar(const char *p, const char *last);

}  // namespace kyv

#endif
