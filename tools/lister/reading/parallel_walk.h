// A large log walked on several threads, each from its own place in the
// file, with exactly the sessions the walk of the whole file lists.
//
// Each range's walk begins at a line start (where a session starts, when
// the lister chooses) and goes on past the next range's start. After a
// session, a walk depends only on where it stands (WalkPoint) and on the
// bytes from there on; so where the walk of one range comes to stand where
// the next range's walk stood after one of its sessions, the two go on
// alike, and the listing takes the first walk up to there and the second
// from there. A range whose walk never meets the next one's, or bytes that
// the walk would convert (line ends other than CR LF, NUL bytes, lines
// longer than the walk keeps), leave the log to the walk of the whole file.
#ifndef KYV_TOOLS_LISTER_READING_PARALLEL_WALK_H
#define KYV_TOOLS_LISTER_READING_PARALLEL_WALK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lister/platform/file_system.h"
#include "lister/reading/blocked_walk.h"
#include "lister/reading/years.h"

namespace kyv_lister {

// The most threads the lister walks a log on; --threads asks for fewer.
inline constexpr unsigned kMostWalkThreads = 16;

// A range is given to a thread of its own only when each range holds at
// least this many bytes: below that, one walk is faster.
inline constexpr uint64_t kLeastRangeBytes = uint64_t{4} << 20;

// The threads the lister walks on by default: the machine's cores, at most
// kMostWalkThreads.
unsigned DefaultWalkThreads();

// Opens a source of the log's bytes from offset on, to its end; null when
// it cannot.
using RangeOpener = std::function<std::unique_ptr<ByteSource>(uint64_t offset)>;

// The range starts for a log of size bytes on up to threads threads: 0,
// then for each further range the first line at or after its share of the
// bytes whose message starts a session. Fewer when the log is small (one:
// walk it whole) or a share holds no session start.
std::vector<uint64_t> ChooseRangeStarts(const RangeOpener &open, uint64_t size,
                                        unsigned threads);

// Walks the log in the ranges that begin at starts, one thread each, and
// holds every session in placer, in the log's order: the sessions WalkLog
// gives over the whole log with the same get_item, test_block and limits.
// *status as WalkLog's; of *stats, bytes_read, incomplete and the tail as
// WalkLog's, the rest zero; *end where the bytes read end in the log. False,
// with placer and *stats untouched, when the ranges do not give the whole
// walk's sessions soundly: the caller walks the log whole then. REQUIRES:
// starts[0] == 0, starts increasing, each a line start; placer holds nothing.
bool WalkInRanges(const RangeOpener &open, const std::vector<uint64_t> &starts,
                  GetItemFunction get_item, TestBlockFunction test_block,
                  const WalkLimits &limits, YearPlacer *placer,
                  WalkStats *stats, WalkStatus *status, uint64_t *end);

// The opener of the regular file at path, read through a handle of each
// range's own, which must be the file facts describes.
RangeOpener FileRangeOpener(const std::string &path, const FileFacts &facts);

}  // namespace kyv_lister

#endif
