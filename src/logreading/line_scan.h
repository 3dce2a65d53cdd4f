// The scan for the lines that session extraction reads: a line feed whose
// next line's message, 16 characters after the line feed, begins with the
// first three characters of "Incoming call:", "Dial: ", "End EMSI session:"
// or "Remote ", or with others of the same key (MessageKey), which the caller
// then tells apart. Every other line is passed over without a test of its
// own. Beside it, the short searches of the search for a session.
//
// Each set of scans is a type with the static functions of PortableScans:
// PortableScans here (line_scan_portable.cc), Sse2Scans and Avx2Scans on x86
// (line_scan_x86.h). The search is built once for each of them, and
// scan_variants.h chooses one at load.
#ifndef KYV_LOGREADING_LINE_SCAN_H
#define KYV_LOGREADING_LINE_SCAN_H

#include <cstddef>
#include <initializer_list>

#include "logreading/scan_tuning.h"
#include "logreading/word_width.h"

namespace kyv {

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

// The portable scans, a position or a machine word at a time: the variant
// of every processor, and the end of the vector scans' ranges shorter than a
// vector.
struct PortableScans {
  // The first line feed in [p, last) followed by a wanted message, or last.
  // REQUIRES: p <= last, and [p, last + kWantedReach - 1) holds no
  // terminator.
  static const char *FindWantedLine(const char *p, const char *last);

  // The first chunk at p, p + kChunk, ... up to last whose wanted line
  // feeds are not none; *wanted gets them, bit i for the chunk's position i.
  // When no chunk up to last has one, the chunk after them, with *wanted 0.
  // REQUIRES: p <= last + kChunk, and [p, last + kChunk + kWantedReach - 1)
  // holds no terminator.
  static const char *FindWantedChunk(const char *p, const char *last,
                                     ChunkMask *wanted);

  // The first "|" or line feed in [p, last), or last: the end of a dial
  // line's search for its "|".
  // REQUIRES: p <= last, and [p, last) holds no terminator.
  static const char *FindBarOrLineFeed(const char *p, const char *last);

  // The first line feed in [p, last), or last: the C library's memchr.
  // REQUIRES: p <= last, and [p, last) holds no terminator.
  static const char *FindLineFeed(const char *p, const char *last);

  // The last line feed in [p, last), or last when there is none: the walk
  // back to a line's start.
  // REQUIRES: p <= last, and [p, last) lies in the text (its terminator at
  // most at last - 1).
  static const char *FindLastLineFeedOrLast(const char *p, const char *last);

  // The first blank, CR or line feed in [p, last), or last: the end of the
  // remote's word.
  // REQUIRES: p <= last, and [p, last) holds no terminator.
  static const char *FindWordEnd(const char *p, const char *last);

  // The number of characters from p before the terminator, or max when the
  // terminator does not come within max characters: the C library's measure
  // (crt.h). Reads nothing past the terminator, nor past p + max.
  // REQUIRES: p lies at or before the terminator.
  static std::size_t MeasureText(const char *p, std::size_t max);
};

// A set of scans as pointers, for the tests that run every variant.
struct LineScans {
  const char *(*find_wanted_line)(const char *, const char *);
  const char *(*find_wanted_chunk)(const char *, const char *, ChunkMask *);
  const char *(*find_bar_or_line_feed)(const char *, const char *);
  const char *(*find_line_feed)(const char *, const char *);
  const char *(*find_last_line_feed_or_last)(const char *, const char *);
  const char *(*find_word_end)(const char *, const char *);
  std::size_t (*measure_text)(const char *, std::size_t);
};

template <typename Scans>
constexpr LineScans LineScansOf() {
  return {Scans::FindWantedLine,
          Scans::FindWantedChunk,
          Scans::FindBarOrLineFeed,
          Scans::FindLineFeed,
          Scans::FindLastLineFeedOrLast,
          Scans::FindWordEnd,
          Scans::MeasureText};
}

}  // namespace kyv

#endif
