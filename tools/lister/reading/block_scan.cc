#include "lister/reading/block_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "words/word_bytes.h"

namespace kyv_lister {

using kyv::HasZeroByte;
using kyv::kEveryByte;
using kyv::ZeroBytes;

const char *FindLastLineFeedBytes(const char *from, const char *to) {
  while (to > from) {
    if (*--to == '\n') return to;
  }
  return nullptr;
}

const char *FindLastLineFeedWords(const char *from, const char *to) {
  constexpr std::size_t kWord = sizeof(uint64_t);
  // The byte order tells which byte of a word comes last in the text.
  if constexpr (std::endian::native == std::endian::little) {
    while (std::size_t(to - from) >= kWord) {
      uint64_t w;
      std::memcpy(&w, to - kWord, kWord);
      const uint64_t lfs = ZeroBytes(w ^ (kEveryByte * '\n'));
      if (lfs != 0) {
        return to - kWord + (63 - std::countl_zero(lfs)) / 8;
      }
      to -= kWord;
    }
  }
  return FindLastLineFeedBytes(from, to);
}

bool WordKeepsItsLineEnds(const char *p) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const uint64_t lfs = ZeroBytes(w ^ (kEveryByte * '\n'));
  const uint64_t crs = ZeroBytes(w ^ (kEveryByte * '\r'));
  // Byte k of the text is byte k of the word: a CR before a line feed
  // stands one byte (8 bits) lower.
  return (lfs & ~(crs << 8)) == 0 && (lfs & (crs << 16)) == 0 &&
         (crs >> 56) == 0;
}

void ScanBytes(char *p, std::size_t from, std::size_t to, BlockScan *scan) {
  for (std::size_t i = from; i < to; ++i) {
    if (p[i] == '\0') {
      p[i] = '\n';
      ++scan->nuls;
      scan->crlf = false;
    } else if (p[i] == '\n' &&
               (i == 0 || p[i - 1] != '\r' || (i >= 2 && p[i - 2] == '\r'))) {
      scan->crlf = false;
    }
  }
}

BlockScan ScanBlockBytes(char *p, std::size_t n) {
  BlockScan scan;
  ScanBytes(p, 0, n, &scan);
  return scan;
}

BlockScan ScanBlockWords(char *p, std::size_t n) {
  BlockScan scan;
  constexpr std::size_t kWord = sizeof(uint64_t);
  std::size_t i = 0;
  for (; i + kWord <= n; i += kWord) {
    uint64_t w;
    std::memcpy(&w, p + i, kWord);
    // Most words of a log hold neither a line feed nor a NUL.
    if ((HasZeroByte(w) | HasZeroByte(w ^ (kEveryByte * '\n'))) != 0) {
      ScanBytes(p, i, i + kWord, &scan);
    }
  }
  ScanBytes(p, i, n, &scan);
  return scan;
}

}  // namespace kyv_lister
