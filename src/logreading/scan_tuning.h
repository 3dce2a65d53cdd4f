// The constants that the line scans and the search are tuned by, and the
// relations between them that the scans rely on.
#ifndef KYV_LOGREADING_SCAN_TUNING_H
#define KYV_LOGREADING_SCAN_TUNING_H

#include <cstddef>

#include "logreading/crt.h"
#include "logreading/log_line.h"
#include "logreading/word_width.h"

namespace kyv {

// The message column of the line after a line feed, counted from it, and
// the characters of the message that the line scan judges.
inline constexpr int kWantedAfter = 16;
inline constexpr int kWantedLength = 3;
// How far past a position the line scan reads.
inline constexpr int kWantedReach = kWantedAfter + kWantedLength;
static_assert(kWantedAfter == kStampLength + 1,
              "the line feed, then the stamp, then the message");

// The positions of one vector of the SSE2 and the AVX2 scans.
inline constexpr long kSse2Block = 16;
inline constexpr long kAvx2Block = 32;
static_assert(kSse2Block == kWantedAfter,
              "the SSE2 scan's next block holds the messages of this one");
static_assert(kChunk % kSse2Block == 0 && kChunk % kAvx2Block == 0,
              "a chunk is whole vectors");

// The aligned blocks that the vector measure of the text reads.
inline constexpr long kMeasureBlock = 16;

// The text is measured a window at a time, so that a call that reads one
// session measures little more than that session; the windows suit the
// cost of the measure. glibc's strnlen is fast: a first window that holds
// most sessions whole, then the next as long, later ones twice the one
// before, up to one that measures a long line in few calls. The DLL's
// measure (the variant's, line_scan.h) costs more per call: windows of the
// same length, long enough that the calls are few, short enough that it
// measures little that the call does not read (under Wine, 512 walks faster
// than 256, 384, or 768 and doubling).
inline constexpr std::size_t kFirstWindow = kMsvcrt ? 512 : 768;
inline constexpr std::size_t kLastWindow = kMsvcrt ? 512 : std::size_t{1} << 20;
static_assert(kFirstWindow >= std::size_t(kChunk + kWantedReach - 1) +
                                  std::size_t(kMeasureBlock - 1),
              "the first window, cut to end on an aligned block, holds a "
              "chunk scan's reach");
static_assert(kFirstWindow <= kLastWindow);

}  // namespace kyv

#endif
