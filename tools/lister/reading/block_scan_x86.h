// The x86 versions of the block scan, each built for its instructions;
// block_scan_sse2.cc chooses between them.
#ifndef KYV_TOOLS_LISTER_READING_BLOCK_SCAN_X86_H
#define KYV_TOOLS_LISTER_READING_BLOCK_SCAN_X86_H

#include <cstddef>

#include "lister/reading/block_scan.h"

namespace kyv_lister {

// ScanBlock with SSE2, 64 bytes a step.
BlockScan ScanBlockSse2(char *p, std::size_t n);

// ScanBlock with AVX2, 64 bytes a step in two lanes of 32. REQUIRES: the
// processor has AVX2.
BlockScan ScanBlockAvx2(char *p, std::size_t n);

// Replaces the NULs of the n bytes at p with line feeds; how many there
// were. SSE2.
std::size_t ReplaceNulsFrom(char *p, std::size_t n);

}  // namespace kyv_lister

#endif
