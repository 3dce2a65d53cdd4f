// The line scan for processors without a vector scan of their own.
#include "logreading/line_scan.h"

namespace kyv {

const char *FindWantedLine(const char *p, const char *last) {
  return FindWantedLineScalar(p, last);
}

const char *FindWantedChunk(const char *p, const char *last,
                            ChunkMask *wanted) {
  return FindWantedChunkScalar(p, last, wanted);
}

const char *FindBarOrLineFeed(const char *p, const char *last) {
  return FindBarOrLineFeedScalar(p, last);
}

const char *FindLineFeed(const char *p, const char *last) {
  return FindLineFeedScalar(p, last);
}

const char *FindWordEnd(const char *p, const char *last) {
  return FindWordEndScalar(p, last);
}

const char *FindLastLineFeed(const char *p, const char *last) {
  return FindLastLineFeedScalar(p, last);
}

}  // namespace kyv
