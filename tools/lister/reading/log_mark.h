// What an import remembers of a log file, so that the next import of the
// same file reads only what was appended to it: which file it is, how much
// of it was read, digests of its first bytes and of the bytes before that
// end, where a walk goes on from, and the last session placed there.
//
// The next import goes on from there when the file is the same one (its
// identity, the two digests) and no shorter; a file renamed by rotation is
// still the same file. A file truncated, written anew or replaced is read
// whole. A change that keeps the size, the first bytes and the bytes before
// the end as they were, and only those, is not seen.
#ifndef KYV_TOOLS_LISTER_READING_LOG_MARK_H
#define KYV_TOOLS_LISTER_READING_LOG_MARK_H

#include <cstddef>
#include <cstdint>

#include "lister/common/calendar.h"
#include "lister/reading/blocked_walk.h"
#include "lister/reading/log_file.h"

namespace kyv_lister {

// The bytes each digest covers, at most.
inline constexpr std::size_t kMarkDigestBytes = 4096;

struct LogMark {
  // The file's identity (device and inode, or volume and file ID).
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t size = 0;         // the bytes the import read
  uint64_t head_digest = 0;  // of the first kMarkDigestBytes, or fewer
  uint64_t end_digest = 0;   // of the kMarkDigestBytes before size, or fewer
  uint64_t resume = 0;       // where the next walk begins
  // The last session placed with a start in the bytes before resume: its
  // stamp placed in its year, and the offset of that stamp from UTC.
  bool has_last = false;
  WallSeconds last_stamp = 0;
  int32_t last_offset = 0;
};

// 64-bit FNV-1a of n bytes, with basis the digest of the bytes before them.
uint64_t DigestBytes(const char *p, std::size_t n,
                     uint64_t basis = 0xcbf29ce484222325u);

enum class LogReading {
  kWhole,      // as a log never imported
  kFrom,       // from the mark's resume on
  kUnchanged,  // nothing was appended: not read at all
};

// How an import reads the open regular file, which the history remembers
// as mark.
LogReading JudgeLog(LogFile &file, const LogMark &mark);

// The mark of the open regular file after a walk that began at start and
// ended where file.read_to() stands, with the walk's stats: its identity,
// digests and resume; the last session is the caller's to fill in. False
// when the walk's end cannot be told (a line cut, bytes unread).
bool MarkAfterWalk(LogFile &file, uint64_t start, const WalkStats &stats,
                   LogMark *mark);

}  // namespace kyv_lister

#endif
