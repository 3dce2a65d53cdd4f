// The x86 line scans: SSE2 (line_scan_sse2.cc), which the 32-bit DLL takes
// as its baseline, and AVX2 (line_scan_avx2.cc), whose chunk scan is 32
// positions at a time and the rest SSE2's. scan_variants_x86.cc runs AVX2
// only where the processor and the system support it.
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
};

struct Avx2Scans : Sse2Scans {
  static const char *FindWantedChunk(const char *p, const char *last,
                                     ChunkMask *wanted);
};

}  // namespace kyv

#endif
