// The search's cursor: the text measured a window at a time as the search
// goes, and the scans and tests made within what is measured, so that no
// read goes past the terminator. Part of the search for a session
// (session_search.h), included there alone.
#ifndef KYV_LOGREADING_SEARCH_CURSOR_H
#define KYV_LOGREADING_SEARCH_CURSOR_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "logreading/crt.h"
#include "logreading/line_scan.h"
#include "logreading/log_line.h"
#include "logreading/scan_tuning.h"
#include "logreading/word_width.h"

namespace kyv::session_search {

// The scans' bounds, side by side. A scan reads past measured_end only after
// widening it, or one character at a time, stopping at the terminator.
struct Cursor {
  const char *text;          // the first character: a walk back stops there
  const char *measured_end;  // no terminator before it
  // The terminator stands at measured_end; else the character there (always
  // readable) is one not yet measured.
  bool all_measured = false;
  std::size_t window = kFirstWindow;  // the next measure's length
  // The variant's measure (line_scan.h), where the C library's is slow.
  std::size_t (*measure)(const char *, std::size_t) = nullptr;
  // The wanted lines of the chunk last scanned, bit i for chunk + i; 0 for
  // none scanned yet. A later search from inside the chunk starts from them.
  const char *chunk = nullptr;
  ChunkMask wanted = 0;
};

// Measures the next window; false when the terminator was met before.
inline bool Widen(Cursor *c) {
  if (c->all_measured) return false;
  std::size_t asked = c->window;
  std::size_t n;
  if constexpr (kFastStrnlen) {
    n = MeasureText(c->measured_end, asked);
  } else {
    // The window ends where an aligned block begins, so that the next
    // measure reads whole blocks from its start.
    asked -=
        (reinterpret_cast<uintptr_t>(c->measured_end) + asked) % kMeasureBlock;
    n = c->measure(c->measured_end, asked);
  }
  c->measured_end += n;
  c->all_measured = n < asked;
  // The second window is as long as the first, later ones twice the one
  // before, up to the last: most calls need a little more than one.
  if (c->window < kLastWindow &&
      std::size_t(c->measured_end - c->text) > kFirstWindow) {
    c->window *= 2;
  }
  return true;
}

// Whether the n characters from p lie before the terminator.
// REQUIRES: p lies at or before the terminator.
inline bool Holds(Cursor *c, const char *p, std::size_t n) {
  // Negative when p lies past measured_end: both lie in the text.
  while (c->measured_end - p < std::ptrdiff_t(n)) {
    if (!Widen(c)) return false;
  }
  return true;
}

// The first position at or after from that scan finds, measuring the text
// as the scan goes; null at the terminator. The scan reads margin characters
// past each position it tests, so it stops that far short of measured_end.
template <const char *(*Scan)(const char *, const char *)>
const char *Seek(Cursor *c, const char *from, long margin) {
  for (;;) {
    if (from < c->measured_end && c->measured_end - from > margin) {
      const char *last = c->measured_end - margin;
      const char *found = Scan(from, last);
      if (found != last) return found;
      from = last;
    }
    if (!Widen(c)) return nullptr;
  }
}

// The first line feed at or after from, or null: the C library's memchr
// where it is fast, else the variant's scan.
template <typename Scans>
const char *NextLineFeed(Cursor *c, const char *from) {
  if constexpr (kFastMemchr)
    return Seek<PortableScans::FindLineFeed>(c, from, 0);
  return Seek<Scans::FindLineFeed>(c, from, 0);
}

// The first line feed at or after from whose next line the line scan wants,
// or null. Whole chunks are scanned while the text is measured far enough
// ahead; a line feed less than kWantedReach characters before the terminator
// is followed by no message of three characters or more.
template <typename Scans>
const char *NextWantedLine(Cursor *c, const char *from) {
  if (c->wanted != 0 && from >= c->chunk && from - c->chunk < kChunk) {
    const ChunkMask left = c->wanted & (~ChunkMask{0} << (from - c->chunk));
    if (left != 0) return c->chunk + std::countr_zero(left);
    from = c->chunk + kChunk;
  }
  constexpr long kChunkReach = kChunk + kWantedReach - 1;
  for (;;) {
    if (from <= c->measured_end && c->measured_end - from >= kChunkReach) {
      const char *chunk = Scans::FindWantedChunk(
          from, c->measured_end - kChunkReach, &c->wanted);
      if (c->wanted != 0) {
        c->chunk = chunk;
        return chunk + std::countr_zero(c->wanted);
      }
      from = chunk;
    }
    if (!Widen(c)) break;
  }
  return Seek<Scans::FindWantedLine>(c, from, kWantedReach - 1);
}

// Whether the text at p begins with prefix: false when the text ends first.
template <std::size_t N>
bool BeginsWith(Cursor *c, const char *p, const char (&prefix)[N]) {
  return Holds(c, p, N - 1) && SameChars(p, prefix, N - 1);
}

// Whether the message of the line at line begins with prefix: false when the
// text ends first.
template <std::size_t N>
bool MessageIs(Cursor *c, const char *line, const char (&prefix)[N]) {
  return Holds(c, line, kStampLength + N - 1) &&
         SameChars(line + kStampLength, prefix, N - 1);
}

}  // namespace kyv::session_search

#endif
