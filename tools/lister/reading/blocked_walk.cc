#include "lister/reading/blocked_walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lister/reading/block_scan.h"
#include "lister/reading/line_ends.h"

namespace kyv_lister {
namespace {

// The most bytes read aside at a time, to be converted: few enough that
// they and what they become stay in the processor's cache until the walk
// reads them (a 1 MiB block and its conversion did not).
constexpr std::size_t kAsideBlock = std::size_t{128} << 10;

// The log's bytes from the walk's position on, read block by block, with
// their line ends made CR LF. Holds [begin, end) of buf, with one spare byte
// after end for a terminator; the lines there are whole up to lines_end().
class LogBuffer {
 public:
  LogBuffer(ByteSource &source, const WalkLimits &limits, WalkStats *stats)
      : source_(source), limits_(limits), stats_(stats) {}

  char *data() { return buf_.data(); }
  std::size_t begin() const { return begin_; }
  std::size_t end() const { return end_; }
  // After the last line feed held; never before begin.
  std::size_t lines_end() const { return std::max(line_start_, begin_); }
  // The bytes of a last line that has no line feed yet, CRs held back
  // included.
  std::size_t incomplete() const {
    return end_ - lines_end() + line_ends_.held_crs;
  }
  bool at_eof() const { return eof_; }
  void set_begin(std::size_t begin) { begin_ = begin; }
  // The source has more bytes after all.
  void Resume() { eof_ = false; }

  // Reads one more block, or learns that the source has no more bytes for
  // now. False on a read error.
  bool ReadBlock() {
    Compact();
    const std::size_t room = end_ + limits_.block_size + 1;
    if (buf_.size() < room) buf_.resize(room);
    // After a block that was converted the next one most likely is too: it
    // is read aside and converted from there, its NULs too, without a copy
    // or a pass of its own.
    const bool aside = converting_;
    const std::size_t ask =
        aside ? std::min(limits_.block_size, kAsideBlock) : limits_.block_size;
    if (aside && raw_.size() < ask) raw_.resize(ask);
    char *const in = aside ? raw_.data() : buf_.data() + end_;
    std::size_t count = 0;
    if (!source_.Read(in, ask, &count)) return false;
    if (count == 0) {
      eof_ = true;
      return true;
    }
    stats_->bytes_read += count;
    if (aside) {
      count = ConvertBlock(count);
      ++stats_->blocks_converted;
      // Once a block needed no change, the next is judged first.
      converting_ = line_ends_.changed || line_ends_.held_crs != 0;
    } else if (!source_.GivesCrLfBlocks()) {
      const BlockScan scan = ScanBlock(in, count);
      stats_->nul_bytes += scan.nuls;
      // A log as the mail program writes it needs no change. The byte
      // before the block is not a CR: a block that ends with one is
      // converted.
      converting_ =
          !scan.crlf || line_ends_.held_crs != 0 || in[count - 1] == '\r';
      if (converting_) {
        raw_.assign(in, in + count);
        count = ConvertBlock(count);
        ++stats_->blocks_converted;
      }
    }
    stats_->peak_buffer =
        std::max(stats_->peak_buffer, buf_.capacity() + raw_.capacity());
    char *fresh = buf_.data() + end_;
    if (dropping_) count = DropRestOfLongLine(fresh, count);
    end_ += count;
    CutLongLine(fresh, count);
    return true;
  }

 private:
  // Moves the bytes still needed to the front, so that the buffer never
  // holds more than the window and one block.
  void Compact() {
    if (begin_ == 0) return;
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    line_start_ = line_start_ > begin_ ? line_start_ - begin_ : 0;
    begin_ = 0;
  }

  // Converts the count bytes of raw_ into the buffer at end, NULs as line
  // feeds; returns their new size.
  std::size_t ConvertBlock(std::size_t count) {
    // Room for every byte to be a line feed that takes a CR, and for the
    // CRs held back.
    const std::size_t held =
        std::min(line_ends_.held_crs, line_ends_.held_written_max);
    const std::size_t want = end_ + 2 * count + held + kLineEndSlack + 1;
    if (buf_.size() < want) buf_.resize(want);
    line_ends_.changed = false;
    line_ends_.nuls = 0;
    const std::size_t size =
        ConvertLineEnds(raw_.data(), count, buf_.data() + end_, &line_ends_);
    stats_->nul_bytes += line_ends_.nuls;
    return size;
  }

  // Within a line that was cut: drops the fresh bytes up to its CR LF and
  // returns how many bytes are left, moved to the front of fresh.
  std::size_t DropRestOfLongLine(char *fresh, std::size_t count) {
    const char *lf = static_cast<const char *>(std::memchr(fresh, '\n', count));
    if (lf == nullptr) return 0;
    if (lf > fresh && lf[-1] == '\r') --lf;
    const std::size_t dropped = std::size_t(lf - fresh);
    std::memmove(fresh, lf, count - dropped);
    dropping_ = false;
    return count - dropped;
  }

  // Keeps the unfinished last line within line_max bytes.
  void CutLongLine(const char *fresh, std::size_t count) {
    if (const char *lf = FindLastLineFeed(fresh, fresh + count)) {
      line_start_ = std::size_t(lf + 1 - buf_.data());
    }
    if (end_ - line_start_ > limits_.line_max) {
      end_ = line_start_ + limits_.line_max;
      // The line goes on with its CR LF: no CR of its own before that.
      while (end_ > line_start_ && buf_[end_ - 1] == '\r') --end_;
      dropping_ = true;
      ++stats_->lines_cut;
    }
  }

  ByteSource &source_;
  const WalkLimits &limits_;
  WalkStats *stats_;
  std::vector<char> raw_;  // a block to convert, as read
  // A run of CRs longer than a line is cut to its first line_max bytes
  // either way, so no more of them than that are written.
  LineEndState line_ends_{0, limits_.line_max + 1, 0, false};
  std::vector<char> buf_ = std::vector<char>(1);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t line_start_ = 0;  // where the unfinished last line begins
  bool dropping_ = false;       // inside a cut line, before its line feed
  bool converting_ = false;     // the last block was converted
  bool eof_ = false;
};

// Where the window from buf's begin ends: after the last line feed before
// begin + size, or after the first one from there on when a line is longer
// than the window; after the last whole line when the source has no more
// bytes. Reads blocks as needed; false on a read error. The answer depends
// on the text alone.
bool CutWindow(LogBuffer &buf, std::size_t size, std::size_t *window_end) {
  // Bytes after begin known to hold no line feed past the window's limit:
  // each byte is searched once however small the blocks are.
  std::size_t searched = 0;
  for (;;) {
    const std::size_t begin = buf.begin();
    const std::size_t limit = begin + size;
    const std::size_t end = buf.end();
    if (buf.at_eof() && end <= limit) {
      *window_end = buf.lines_end();
      return true;
    }
    if (end >= limit) {
      const char *base = buf.data();
      const char *lf = nullptr;
      if (searched == 0) {
        lf = FindLastLineFeed(base + begin, base + limit);
        searched = size;
      }
      searched = std::min(searched, end - begin);
      if (lf == nullptr) {
        lf = static_cast<const char *>(
            std::memchr(base + begin + searched, '\n', end - begin - searched));
        searched = end - begin;
      }
      if (lf != nullptr) {
        *window_end = std::size_t(lf - base) + 1;
        return true;
      }
      if (buf.at_eof()) {
        *window_end = buf.lines_end();
        return true;
      }
    }
    if (!buf.ReadBlock()) return false;
  }
}

// Hands TestBlock the log's first bytes.
bool LooksLikeLog(LogBuffer &buf, TestBlockFunction test_block,
                  std::size_t test_bytes) {
  const std::size_t n = std::min(buf.end(), test_bytes);
  char *text = buf.data();
  const char saved = text[n];
  text[n] = '\0';
  const bool yes = test_block(text) != 0;
  text[n] = saved;
  return yes;
}

// What the walk does once the source has no more bytes: goes on when it has
// grown, else returns how the walk ends (*go_on false).
WalkStatus AskSourceAtEnd(ByteSource &source, LogBuffer &buf, bool *go_on) {
  *go_on = false;
  switch (source.AtEnd()) {
    case SourceEnd::kGrown:
      buf.Resume();
      *go_on = true;
      return WalkStatus::kDone;
    case SourceEnd::kRestarted:
      return WalkStatus::kRestarted;
    case SourceEnd::kChanged:
      return WalkStatus::kChanged;
    case SourceEnd::kEnd:
      break;
  }
  return WalkStatus::kDone;
}

// Reads the log's first bytes and has TestBlock (when not null) judge them:
// test_bytes of them, or fewer once TestBlock says yes to all the source has
// given so far. kDone when the walk goes on.
WalkStatus JudgeFirstBytes(ByteSource &source, LogBuffer &buf,
                           TestBlockFunction test_block,
                           std::size_t test_bytes) {
  for (;;) {
    while (!buf.at_eof() && buf.end() < test_bytes) {
      if (!buf.ReadBlock()) return WalkStatus::kReadError;
    }
    const bool judged =
        buf.end() != 0 &&
        (test_block == nullptr || LooksLikeLog(buf, test_block, test_bytes));
    if (judged) return WalkStatus::kDone;
    if (!buf.at_eof()) return WalkStatus::kNotALog;
    bool go_on = false;
    const WalkStatus status = AskSourceAtEnd(source, buf, &go_on);
    if (go_on) continue;
    if (status != WalkStatus::kDone) return status;
    return buf.end() == 0 ? WalkStatus::kEmpty : WalkStatus::kNotALog;
  }
}

// The bytes held from the walk's position on, for a walk that would go on
// from it.
void NoteTail(LogBuffer &buf, WalkStats *stats) {
  constexpr std::size_t kTailStart = 32;
  const char *begin = buf.data() + buf.begin();
  const char *end = buf.data() + buf.end();
  stats->tail_lines = std::size_t(std::count(begin, end, '\n'));
  const char *lf = static_cast<const char *>(
      std::memchr(begin, '\n', std::size_t(end - begin)));
  // Every line feed held has its one CR right before it.
  stats->tail_known = lf == nullptr || (lf > begin && lf[-1] == '\r');
  stats->tail_column =
      lf != nullptr && stats->tail_known ? std::size_t(lf - begin) - 1 : 0;
  stats->tail_start.assign(
      begin, std::min(kTailStart, lf != nullptr ? stats->tail_column
                                                : std::size_t(end - begin)));
}

}  // namespace

WalkStatus WalkLog(ByteSource &source, GetItemFunction get_item,
                   TestBlockFunction test_block, const WalkLimits &limits,
                   const std::function<void(const SessionRecord &)> &on_session,
                   WalkStats *stats) {
  return WalkLogWithPoints(
      source, get_item, test_block, limits,
      [&on_session](const SessionRecord &record, const WalkPoint &) {
        on_session(record);
      },
      stats);
}

WalkStatus WalkLogWithPoints(
    ByteSource &source, GetItemFunction get_item, TestBlockFunction test_block,
    const WalkLimits &limits,
    const std::function<void(const SessionRecord &, const WalkPoint &)>
        &on_session,
    WalkStats *stats) {
  *stats = WalkStats{};
  LogBuffer buf(source, limits, stats);
  if (const WalkStatus status =
          JudgeFirstBytes(source, buf, test_block, limits.test_bytes);
      status != WalkStatus::kDone) {
    return status;
  }

  std::size_t window = limits.window_min;
  uint64_t begin_offset = 0;  // of the buffer's begin, in the bytes handed on
  for (;;) {
    std::size_t window_end = 0;
    if (!CutWindow(buf, window, &window_end)) return WalkStatus::kReadError;
    const std::size_t begin = buf.begin();
    const bool final = buf.at_eof() && window_end == buf.lines_end();

    char *const text = buf.data();
    const char saved = text[window_end];
    text[window_end] = '\0';
    SessionRecord record{};
    const char *found = get_item(text + begin, &record);
    text[window_end] = saved;

    if (found != nullptr) {
      // A position that is not past the window's start and within it would
      // stall the walk or lead it out of the buffer.
      const auto address = reinterpret_cast<std::uintptr_t>(found);
      const auto base = reinterpret_cast<std::uintptr_t>(text);
      if (address <= base + begin || address > base + window_end) {
        return WalkStatus::kBadPosition;
      }
      const std::size_t at = std::size_t(address - base);
      const bool settled = final || window_end - at >= limits.settle_margin ||
                           window >= limits.window_max;
      if (settled) {
        const std::size_t span = at - begin;
        window = std::clamp(2 * span + limits.settle_margin, limits.window_min,
                            limits.window_max);
        begin_offset += span;
        on_session(record, WalkPoint{begin_offset, window});
        if (source.StopRequested()) return WalkStatus::kStopped;
        buf.set_begin(at);
        continue;
      }
    } else if (final) {
      bool go_on = false;
      const WalkStatus status = AskSourceAtEnd(source, buf, &go_on);
      if (go_on) continue;
      stats->incomplete = buf.incomplete();
      NoteTail(buf, stats);
      return status;
    }
    if (window < limits.window_max) {
      window = std::min(2 * window, limits.window_max);
      continue;
    }
    // No complete session in the largest window: a session that is still to
    // be found starts in its last half at the earliest.
    const std::size_t keep = limits.window_max / 2;
    const std::size_t from =
        window_end - begin > keep + 1 ? window_end - keep : begin + 1;
    const char *lf = static_cast<const char *>(
        std::memchr(text + from, '\n', window_end - from));
    const std::size_t next =
        lf != nullptr ? std::size_t(lf - text) + 1 : window_end;
    stats->bytes_skipped += next - begin;
    begin_offset += next - begin;
    buf.set_begin(next);
  }
}

}  // namespace kyv_lister
