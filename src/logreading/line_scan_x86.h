// The x86 line scans: SSE2 (line_scan_sse2.cc), and AVX2
// (line_scan_avx2.cc), whose chunk scan is 32 positions at a time and the
// rest SSE2's. scan_variants_x86.cc runs each only where the processor (and
// for AVX2 the system) supports it; the 32-bit DLL's other code needs
// neither.
#ifndef KYV_LOGREADING_LINE_SCAN_X86_H
#define KYV_LOGREADING_LINE_SCAN_X86_H

#include "logreading/line_scan.h"

namespace kyv {

// As PortableScans.
struct Sse2Scans {
  static const char *FindWantedLine(const char *p, const char *last);
  static const char *FindWantedChunk(const char *p, const char *last,
                                     ChunkMask *wanted);
  static const char *FindBarOrLineFeed(const char *p, const char *last);
  static const char *FindLineFeed(const char *p, const char *last);
  static const char *FindLastLineFeedOrLast(const char *p, const char *last);
  static const char *FindWordEnd(const char *p, const char *last);
  // As PortableScans', except that it may read on past p + max and past the
  // terminator, up to the end of the aligned block of kMeasureBlock that
  // holds the character it stops before: never into a page the text does not
  // reach. It reads nothing before p.
  static std::size_t MeasureText(const char *p, std::size_t max);
};

struct Avx2Scans : Sse2Scans {
  static const char *FindWantedChunk(const char *p, const char *last,
                                     ChunkMask *wanted);
};

}  // namespace kyv

#endif
