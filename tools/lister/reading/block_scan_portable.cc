// Where the machine has no vector instructions the walk uses, the word at a
// time version is the fastest.
#include "lister/reading/block_scan.h"

namespace kyv_lister {

BlockScan ScanBlock(char *p, std::size_t n) { return ScanBlockWords(p, n); }

std::span<const ScanBlockFunction> BlockScans() {
  static const ScanBlockFunction all[] = {ScanBlockWords};
  return all;
}

const char *FindLastLineFeed(const char *from, const char *to) {
  return FindLastLineFeedWords(from, to);
}

}  // namespace kyv_lister
