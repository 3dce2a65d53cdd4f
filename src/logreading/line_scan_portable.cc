/*
 * Searches text by byte or with memchr, where a failed search returns last, except that
 * FindWantedChunk returns the first chunk start past last with an empty mask.
 */
#include <cstddef>
#include <cstring>

#include "logreading/crt.h"
#include "logreading/line_scan.h"

namespace kyv {

const char *PortableScans::FindWantedLine(const char *p, const char *last) {
  while (p < last) {
    const void *lf = std::memchr(p, '\n', std::size_t(last - p));
    if (lf == nullptr) return last;
    p = static_cast<const char *>(lf);
    if (IsWantedMessage(p + kWantedAfter)) return p;
    // Steps past the rejected line feed, or memchr would find it again forever.
    ++p;
  }
  return last;
}

const char *PortableScans::FindWantedChunk(const char *p, const char *last,
                                           ChunkMask *wanted) {
  // A chunk starting at last is still scanned whole.
  for (; p <= last; p += kChunk) {
    ChunkMask mask = 0;
    for (long i = 0; i < kChunk; ++i) {
      if (p[i] == '\n' && IsWantedMessage(p + i + kWantedAfter)) {
        // A wanted line feed at p + 5 sets bit 5, value 32.
        mask |= ChunkMask{1} << i;
      }
    }
    if (mask != 0) {
      *wanted = mask;
      return p;
    }
  }
  *wanted = 0;
  return p;
}

const char *PortableScans::FindBarOrLineFeed(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == '|' || *p == '\n') return p;
  }
  return last;
}

const char *PortableScans::FindLineFeed(const char *p, const char *last) {
  const void *lf = std::memchr(p, '\n', std::size_t(last - p));
  return lf != nullptr ? static_cast<const char *>(lf) : last;
}

const char *PortableScans::FindWordEnd(const char *p, const char *last) {
  for (; p < last; ++p) {
    if (*p == ' ' || *p == '\r' || *p == '\n') return p;
  }
  return last;
}

const char *PortableScans::FindLastLineFeedOrLast(const char *p,
                                                  const char *last) {
  // Stepping down before reading leaves last itself unread and still tests p.
  for (const char *q = last; q != p;) {
    if (*--q == '\n') return q;
  }
  return last;
}

std::size_t PortableScans::MeasureText(const char *p, std::size_t max) {
  // Unqualified, the name would mean this member, which would call itself without end.
  return kyv::MeasureText(p, max);
}

}  // namespace kyv
