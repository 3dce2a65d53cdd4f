// The x86 chunk scans that FindWantedChunk chooses between: SSE2 always, AVX2
// where the processor and the system support it.
#ifndef KYV_LOGREADING_LINE_SCAN_X86_H
#define KYV_LOGREADING_LINE_SCAN_X86_H

#include <cstdint>

#include "logreading/line_scan.h"

namespace kyv {

// As FindWantedChunk.
const char *FindWantedChunkSse2(const char *p, const char *last,
                                ChunkMask *wanted);
const char *FindWantedChunkAvx2(const char *p, const char *last,
                                ChunkMask *wanted);

// Whether FindWantedChunkAvx2 may run here.
bool HasAvx2();

}  // namespace kyv

#endif
