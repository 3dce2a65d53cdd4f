// The one pass the walk makes over each block it reads: NUL bytes made line
// feeds, and whether the block's line ends are already CR LF, so that a log
// as the mail program writes it is handed on unchanged. And the search for
// the line feed that ends a window. The vector code of the walk is all here.
#ifndef KYV_TOOLS_LISTER_READING_BLOCK_SCAN_H
#define KYV_TOOLS_LISTER_READING_BLOCK_SCAN_H

#include <cstddef>
#include <span>

namespace kyv_lister {

struct BlockScan {
  std::size_t nuls = 0;  // NUL bytes replaced by line feeds
  // No NUL, and every line feed has one CR right before it (inside the
  // block) and not two.
  bool crlf = true;
};

// Replaces each NUL of the n bytes at p with a line feed and tells whether
// the block's line ends need converting. Reads and writes only [p, p + n).
// This is the machine's fastest version (AVX2 or SSE2 on x86, else
// ScanBlockWords).
BlockScan ScanBlock(char *p, std::size_t n);

using ScanBlockFunction = BlockScan (*)(char *p, std::size_t n);
// Every version of ScanBlock this machine can run, the fastest first, the
// word at a time one last: for tests.
std::span<const ScanBlockFunction> BlockScans();

// The same, eight bytes at a time in a machine word: the portable version.
BlockScan ScanBlockWords(char *p, std::size_t n);

// The same, a byte at a time: for tests.
BlockScan ScanBlockBytes(char *p, std::size_t n);

// The last line feed in [from, to), or null: where a window ends. The
// machine's fastest version, the word at a time one, and the byte at a time
// one for tests.
const char *FindLastLineFeed(const char *from, const char *to);
const char *FindLastLineFeedWords(const char *from, const char *to);
const char *FindLastLineFeedBytes(const char *from, const char *to);

// True when the eight bytes at p hold CR LF line ends that converting
// leaves as they are: each line feed has one CR right before it and not
// two, and the last byte is not a CR. (Always false where the machine's
// byte order is not little-endian.)
bool WordKeepsItsLineEnds(const char *p);

// Judges the bytes [from, to) of the block at p into *scan, a byte at a
// time, with the bytes of the block before from in view; the other
// versions' slow path.
void ScanBytes(char *p, std::size_t from, std::size_t to, BlockScan *scan);

}  // namespace kyv_lister

#endif
