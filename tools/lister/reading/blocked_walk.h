// The host's walk over a log of any size: the file is read in blocks, and
// GetItem is handed windows of whole lines, one session at a time, so that
// memory stays bounded and every call costs about one session's bytes.
//
// A window starts at the position GetItem last returned and ends after a
// line feed. Where it ends depends on the text alone, never on the block
// size, so the walk lists the same sessions whatever size the blocks have.
//
// The walk is the library's host, and the mail program ends its lines with
// CR LF: the library needs the CR to find an answer on the line after a
// dial. So every line end of the file (LF alone, CR LF, CR CR LF) reaches
// GetItem as CR LF, and a log whose line ends were converted lists what the
// original lists. Only whole lines reach it: a last line without its line
// feed waits, so a log still being written lists a prefix of what it will
// list once complete.
#ifndef KYV_TOOLS_LISTER_READING_BLOCKED_WALK_H
#define KYV_TOOLS_LISTER_READING_BLOCKED_WALK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Kyv_Quenrix.h"

namespace kyv_lister {

using GetItemFunction = decltype(&::GetItem);
using TestBlockFunction = decltype(&::TestBlock);

// What a source says once Read has given no more bytes and the walk has
// listed all it could.
enum class SourceEnd {
  kEnd,        // the log is over
  kGrown,      // Read has more bytes now
  kRestarted,  // a new log is read from its start; the walk begins again
  kChanged,    // the log shrank or was replaced while it was read
};

// Where the walk reads the log from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes into buffer and sets *count; *count == 0 means
  // no more bytes for now. Returns false on a read error.
  virtual bool Read(char *buffer, std::size_t size, std::size_t *count) = 0;
  virtual SourceEnd AtEnd() { return SourceEnd::kEnd; }
  // True once the walk is to stop after the session it just gave (the
  // listing can no longer be written).
  virtual bool StopRequested() const { return false; }
  // True when every block it gives has CR LF line ends, no NUL and no CR
  // at its end: the walk hands it on without a look of its own.
  virtual bool GivesCrLfBlocks() const { return false; }
};

// The sizes that bound the walk's memory and the cost of one GetItem call.
// The defaults suit real logs; tests shrink them to reach every path with
// small texts.
struct WalkLimits {
  // Bytes asked of the source at a time: a block small enough to stay in
  // the processor's cache from its read through its scan to the walk (1 MiB
  // blocks took 4 % longer on one thread).
  std::size_t block_size = std::size_t{256} << 10;
  // The first window's size; later windows are twice the last session's
  // span, within these two bounds.
  std::size_t window_min = 2048;
  std::size_t window_max = std::size_t{1} << 20;
  // A session is taken only when the window goes on for this many bytes
  // after its end position (or reaches the end of the log): the end line's
  // numbers are then wholly inside the window.
  std::size_t settle_margin = 512;
  // A line longer than this is cut: the bytes past it, up to its line feed,
  // are dropped.
  std::size_t line_max = std::size_t{1} << 20;
  // TestBlock judges the log's first bytes, at most this many.
  std::size_t test_bytes = std::size_t{1} << 20;
};

enum class WalkStatus {
  kDone,         // the whole log was walked
  kEmpty,        // the log holds no byte at all
  kNotALog,      // TestBlock refused its first bytes
  kReadError,    // the source failed
  kBadPosition,  // GetItem answered with a position outside its text
  kStopped,      // the source asked the walk to stop
  kRestarted,    // the source began a new log (SourceEnd::kRestarted)
  kChanged,      // the log shrank or was replaced (SourceEnd::kChanged)
};

// What the walk saw, for tests and the curious.
struct WalkStats {
  std::size_t bytes_read = 0;
  std::size_t nul_bytes = 0;         // read as line feeds
  std::size_t incomplete = 0;        // bytes of a last line without line feed
  std::size_t lines_cut = 0;         // lines longer than line_max
  std::size_t blocks_converted = 0;  // handed on with other line ends
  std::size_t bytes_skipped = 0;     // dropped with no session in them
  std::size_t peak_buffer = 0;       // the most bytes held at once
  // Where a walk that went on from here would begin: the bytes the walk
  // still held at its end, from there, as line feeds in them, the bytes
  // before the first one's CR, and their first few. A later walk over the
  // log's bytes from there lists what this one would have listed next.
  bool tail_known = false;  // the walk ended where a later one can go on
  std::size_t tail_lines = 0;
  std::size_t tail_column = 0;
  std::string tail_start;
};

// Where a walk stands after a session: besides the bytes, all that its next
// GetItem call depends on. Two walks of the same bytes that stand at the
// same point list the same sessions from there on.
struct WalkPoint {
  // Of the position GetItem returned, counted in the bytes the walk handed
  // on from its start (a log that needs no conversion: the source's own).
  uint64_t offset = 0;
  std::size_t window = 0;  // the next window's size
};

// Walks the log from source: asks test_block (when not null) about its first
// bytes, then lists every session get_item finds, in order, through
// on_session.
//
// When the source has no more bytes, the walk asks it (AtEnd) whether the
// log is over or has grown; so a source that waits for a log to grow is
// followed, and each session is given once its end line is whole.
//
// Each NUL byte is read as a line feed, so that a run of NULs (left by a
// crash in the middle of the file) ends the line before it, and the line
// after it, stamp first, is read as usual.
//
// When even the largest window holds no complete session, the walk drops
// all of it but its last half (a session's start may lie there) and goes
// on; so a session is missed only if it spans more than half the largest
// window.
//
// REQUIRES: limits.window_min <= limits.window_max, limits.settle_margin <
// limits.window_max, all sizes above zero.
WalkStatus WalkLog(ByteSource &source, GetItemFunction get_item,
                   TestBlockFunction test_block, const WalkLimits &limits,
                   const std::function<void(const SessionRecord &)> &on_session,
                   WalkStats *stats);

// The same walk, each session given with the point it leaves the walk at.
WalkStatus WalkLogWithPoints(
    ByteSource &source, GetItemFunction get_item, TestBlockFunction test_block,
    const WalkLimits &limits,
    const std::function<void(const SessionRecord &, const WalkPoint &)>
        &on_session,
    WalkStats *stats);

}  // namespace kyv_lister

#endif
