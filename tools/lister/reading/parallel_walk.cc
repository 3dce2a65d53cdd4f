#include "lister/reading/parallel_walk.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "lister/reading/block_scan.h"
#include "lister/reading/line_ends.h"

namespace kyv_lister {
namespace {

// The points kept of a range's first sessions, where the walk of the range
// before is looked for, and how many sessions past the next range's start
// a range's walk goes on for.
constexpr std::size_t kHeadPoints = 64;
constexpr std::size_t kTailPoints = 16;

// How far past its share of the bytes a session start is looked for, and
// how many bytes are read at a time for it.
constexpr std::size_t kStartSearchBytes = std::size_t{1} << 20;
constexpr std::size_t kStartSearchStep = std::size_t{64} << 10;

// The message column: a line's stamp is 15 characters.
constexpr std::size_t kMessageColumn = 15;

// The source's bytes in blocks of whole lines, their line ends made CR LF
// and NULs line feeds, so that the walk hands on each block as it gets it.
// A block of whole lines ends with a line feed: no CR is held over to the
// next, and each block converts alike alone or in the whole walk. The walk's
// offsets are then in the bytes handed on; the last blocks are kept to map
// them back to the source's own.
class CrLfLines : public ByteSource {
 public:
  // Blocks are kept while they end less than keep bytes before the end of
  // what was handed on.
  CrLfLines(ByteSource &source, std::size_t keep)
      : source_(source), keep_(keep) {}

  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    *count = 0;
    // After a block that was converted the next most likely is too: as many
    // bytes as fit converted, so that none are read again.
    const std::size_t ask = converting_ && size > 2 * kLineEndSlack
                                ? (size - kLineEndSlack) / 2
                                : size;
    const std::size_t carried = std::min(carry_.size(), ask);
    std::memcpy(buffer, carry_.data(), carried);
    carry_.erase(0, carried);
    std::size_t n = carried;
    const char *lf = nullptr;
    bool end = false;
    while (lf == nullptr && n < ask && !end) {
      std::size_t got = 0;
      if (!source_.Read(buffer + n, ask - n, &got)) return false;
      lf = FindLastLineFeed(buffer + n, buffer + n + got);
      n += got;
      end = got == 0;
    }
    // Lines carried whole from a block that was converted in part.
    if (lf == nullptr) lf = FindLastLineFeed(buffer, buffer + carried);
    // A line longer than a block: the walk may cut it.
    if (lf == nullptr && !end) return false;
    // A last line without its line feed comes whole at the end.
    const std::size_t whole = end ? n : std::size_t(lf - buffer) + 1;
    carry_.insert(0, buffer + whole, n - whole);
    if (whole == 0) return true;
    const BlockScan scan = ScanBlock(buffer, whole);
    // A block that ends with a CR is one the walk would convert.
    converting_ = !scan.crlf || buffer[whole - 1] == '\r';
    if (!converting_) {
      Keep(whole, whole, nullptr);
      *count = whole;
      return true;
    }
    // Each line grows by a CR at most: as many lines as fit converted.
    if (size <= kLineEndSlack) return false;
    std::size_t take = whole;
    const std::size_t fits = (size - kLineEndSlack) / 2;
    if (take > fits) {
      const char *cut = FindLastLineFeed(buffer, buffer + fits);
      if (cut == nullptr) return false;
      take = std::size_t(cut - buffer) + 1;
      carry_.insert(0, buffer + take, whole - take);
    }
    Block &block = Keep(take, 0, buffer);
    LineEndState state{};
    *count = ConvertLineEnds(block.raw.data(), take, buffer, &state);
    block.handed_size = *count;
    handed_ += *count;
    // CRs at the log's end that no line feed follows are not handed on.
    held_crs_ = state.held_crs;
    return true;
  }
  bool StopRequested() const override { return stop_; }
  void RequestStop() { stop_ = true; }
  // A block converted here is CR LF throughout, without the CRs held at
  // the log's end; any other was judged so.
  bool GivesCrLfBlocks() const override { return true; }

  // The source's bytes handed on, and the CRs at its end held back.
  uint64_t source_bytes() const { return source_handed_; }
  std::size_t held_crs() const { return held_crs_; }

  // Whether the byte at offset of the bytes handed on comes before offset
  // limit of the source's (false when it cannot tell at once).
  bool SurelyBefore(uint64_t offset, uint64_t limit) const {
    const Block *block = Find(offset);
    return block != nullptr && offset < block->handed + block->handed_size &&
           block->source + block->raw_size <= limit;
  }

  // Maps offset of the bytes handed on to the source's offset, the place
  // from which the source's bytes convert to those handed on from offset:
  // false when its block is no longer kept, or there is no such place.
  bool Map(uint64_t offset, uint64_t *source_offset) {
    Block *block = Find(offset);
    if (block == nullptr || offset > block->handed + block->handed_size) {
      return false;
    }
    const std::size_t in = std::size_t(offset - block->handed);
    if (block->raw.empty() || in == 0) {
      *source_offset = block->source + in;
      return true;
    }
    if (block->converted.empty()) {
      block->converted.resize(2 * block->raw_size + kLineEndSlack);
      LineEndState state{};
      block->converted.resize(ConvertLineEnds(
          block->raw.data(), block->raw_size, block->converted.data(), &state));
      block->mapped_handed = block->mapped_source = 0;
    }
    // From the last line start mapped in the block on to the line of in:
    // the same line ends on both sides (a NUL was made a line feed).
    const std::string &converted = block->converted;
    if (in < block->mapped_handed) {
      block->mapped_handed = block->mapped_source = 0;
    }
    std::size_t lf = converted.find('\n', block->mapped_handed);
    while (lf < in) {
      block->mapped_handed = lf + 1;
      block->mapped_source = block->raw.find('\n', block->mapped_source) + 1;
      lf = converted.find('\n', lf + 1);
    }
    // A line's text is its own on both sides, up to the CRs before its line
    // end, which become the one CR: only between that CR and its line feed
    // is there no place in the log's bytes.
    if (lf == in) return false;
    *source_offset =
        block->source + block->mapped_source + (in - block->mapped_handed);
    return true;
  }

 private:
  // A block handed on: where it starts in both, and its source bytes when
  // they were converted.
  struct Block {
    uint64_t source = 0, handed = 0;
    std::size_t raw_size = 0, handed_size = 0;
    std::string raw, converted;
    // The start of the last line mapped, on both sides.
    std::size_t mapped_handed = 0, mapped_source = 0;
  };

  // Notes a block of size source bytes, handed on as handed bytes (when
  // converted: its bytes are copied from raw, the size set by the caller).
  Block &Keep(std::size_t size, std::size_t handed, const char *raw) {
    while (!blocks_.empty() &&
           blocks_.front().handed + blocks_.front().handed_size + keep_ <
               handed_) {
      spare_ = std::move(blocks_.front().raw);
      blocks_.pop_front();
    }
    Block &block = blocks_.emplace_back();
    // A block's bytes reuse the storage of one let go.
    block.raw = std::move(spare_);
    block.raw.clear();
    block.source = source_handed_;
    block.handed = handed_;
    block.raw_size = size;
    block.handed_size = handed;
    if (raw != nullptr) block.raw.assign(raw, size);
    source_handed_ += size;
    handed_ += handed;
    return block;
  }

  // The last block that starts at or before offset, or null.
  Block *Find(uint64_t offset) {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (it->handed <= offset) return &*it;
    }
    return nullptr;
  }
  const Block *Find(uint64_t offset) const {
    return const_cast<CrLfLines *>(this)->Find(offset);
  }

  ByteSource &source_;
  std::size_t keep_;
  std::string carry_;  // read after the last whole line
  std::deque<Block> blocks_;
  std::string spare_;
  uint64_t source_handed_ = 0, handed_ = 0;
  std::size_t held_crs_ = 0;
  bool converting_ = false;  // the last block
  bool stop_ = false;
};

// What one range's walk found.
struct RangeWalk {
  YearPlacer placer{nullptr};
  // The points after the range's first sessions, in the log's offsets.
  std::vector<WalkPoint> head;
  // The sessions past the next range's start: number and point.
  std::vector<std::pair<std::size_t, WalkPoint>> tail;
  WalkStatus status = WalkStatus::kReadError;
  WalkStats stats;
};

bool SamePoint(const WalkPoint &a, const WalkPoint &b) {
  return a.offset == b.offset && a.window == b.window;
}

// Walks from start, to the log's end or (next_start not zero) a few
// sessions past next_start.
void WalkRange(const RangeOpener &open, uint64_t start, uint64_t next_start,
               GetItemFunction get_item, TestBlockFunction test_block,
               const WalkLimits &limits, RangeWalk *range) {
  const std::unique_ptr<ByteSource> source = open(start);
  if (!source) return;
  // The walk's buffer holds at most its window and a block or two.
  CrLfLines lines(*source, 2 * (limits.window_max + 2 * limits.block_size));
  bool unmapped = false;
  range->status = WalkLogWithPoints(
      lines, get_item, test_block, limits,
      [&](const SessionRecord &record, const WalkPoint &point) {
        range->placer.Hold(record);
        const bool head = range->head.size() < kHeadPoints;
        if (!head && (next_start == 0 ||
                      lines.SurelyBefore(point.offset, next_start - start))) {
          return;
        }
        uint64_t offset = 0;
        if (!lines.Map(point.offset, &offset)) {
          unmapped = true;
          lines.RequestStop();
          return;
        }
        const WalkPoint at{start + offset, point.window};
        if (head) range->head.push_back(at);
        if (next_start == 0 || at.offset < next_start) return;
        range->tail.emplace_back(range->placer.held() - 1, at);
        // Past the head too: a range shorter than its sessions is met
        // after the head of the range before it.
        if (range->tail.size() >= kTailPoints &&
            range->placer.held() >= kHeadPoints + kTailPoints) {
          lines.RequestStop();
        }
      },
      &range->stats);
  // A point the ranges cannot be compared at, bytes the walk converts
  // after all, or lines it cuts.
  if (unmapped || range->stats.lines_cut != 0 || range->stats.nul_bytes != 0 ||
      range->stats.blocks_converted != 0) {
    range->status = WalkStatus::kReadError;
  }
  // In the log's own bytes, as the whole walk counts them.
  range->stats.bytes_read = std::size_t(lines.source_bytes());
  range->stats.incomplete += lines.held_crs();
}

// Where the walk of one range, from its session first on, first stands as
// the next range's walk stood after a session: the number of that session
// in each, or false. Its points from there on are its first ones (head),
// then those past the next range's start (tail).
bool FindMeeting(const RangeWalk &before, std::size_t first,
                 const RangeWalk &after, std::size_t *before_session,
                 std::size_t *after_session) {
  std::size_t j = 0;
  const auto meets = [&](std::size_t session, const WalkPoint &point) {
    while (j < after.head.size() && after.head[j].offset < point.offset) ++j;
    if (j == after.head.size() || !SamePoint(after.head[j], point)) {
      return false;
    }
    *before_session = session;
    *after_session = j;
    return true;
  };
  for (std::size_t i = first; i < before.head.size(); ++i) {
    if (meets(i, before.head[i])) return true;
  }
  for (const auto &[session, point] : before.tail) {
    if (session >= std::max(first, before.head.size()) &&
        meets(session, point)) {
      return true;
    }
  }
  return false;
}

// Whether a line of the text starts a session as the library's search
// reads it: the message column begins with one of its start lines. Only a
// choice of where to cut; the meeting of the walks makes the cut sound.
bool StartsSession(std::string_view line) {
  if (line.size() < kMessageColumn) return false;
  const std::string_view message = line.substr(kMessageColumn);
  return message.substr(0, 15) == "Incoming call: " ||
         message.substr(0, 6) == "Dial: ";
}

// The first line start in (from, limit) whose line starts a session, or 0.
uint64_t SessionStartAfter(const RangeOpener &open, uint64_t from,
                           uint64_t limit) {
  const std::unique_ptr<ByteSource> source = open(from);
  if (!source) return 0;
  const std::size_t most =
      std::size_t(std::min<uint64_t>(limit - from, kStartSearchBytes));
  // Enough of a line to tell: its stamp and the longer start message.
  constexpr std::size_t kTold = kMessageColumn + 15;
  std::string bytes;
  std::size_t searched = 0;  // where the next line feed is looked for
  bool end = false;
  while (!end && bytes.size() < most) {
    const std::size_t n = bytes.size();
    bytes.resize(std::min(most, n + kStartSearchStep));
    std::size_t got = 0;
    end = !source->Read(bytes.data() + n, bytes.size() - n, &got) || got == 0;
    bytes.resize(n + got);
    end = end || bytes.size() == most;
    for (std::size_t lf = bytes.find('\n', searched);
         lf != std::string::npos && (end || lf + 1 + kTold <= bytes.size());
         lf = bytes.find('\n', lf + 1)) {
      if (StartsSession(std::string_view(bytes).substr(lf + 1))) {
        return from + lf + 1;
      }
      searched = lf + 1;
    }
  }
  return 0;
}

// Reads a range of the open file from an offset on.
class FileRange : public ByteSource {
 public:
  FileRange(std::FILE *file, uint64_t offset) : file_(file), offset_(offset) {}
  FileRange(const FileRange &) = delete;
  FileRange &operator=(const FileRange &) = delete;
  ~FileRange() override { std::fclose(file_); }
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    *count = 0;
    if (!ReadAt(file_, offset_, buffer, size, count)) return false;
    offset_ += *count;
    return true;
  }

 private:
  std::FILE *file_;
  uint64_t offset_;
};

}  // namespace

unsigned DefaultWalkThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMostWalkThreads);
}

std::vector<uint64_t> ChooseRangeStarts(const RangeOpener &open, uint64_t size,
                                        unsigned threads) {
  std::vector<uint64_t> starts{0};
  const uint64_t ranges = std::min<uint64_t>(threads, size / kLeastRangeBytes);
  for (uint64_t k = 1; k < ranges; ++k) {
    // From the line feed before the share's first byte, so that a share
    // that begins a line may begin there.
    const uint64_t share = size / ranges * k;
    const uint64_t next_share = size / ranges * (k + 1);
    const uint64_t at = SessionStartAfter(open, share - 1, next_share);
    if (at > starts.back()) starts.push_back(at);
  }
  return starts;
}

bool WalkInRanges(const RangeOpener &open, const std::vector<uint64_t> &starts,
                  GetItemFunction get_item, TestBlockFunction test_block,
                  const WalkLimits &limits, YearPlacer *placer,
                  WalkStats *stats, WalkStatus *status, uint64_t *end) {
  const std::size_t n = starts.size();
  std::vector<RangeWalk> ranges(n);
  {
    std::vector<std::thread> threads;
    bool started = true;
    try {
      for (std::size_t k = 1; k < n; ++k) {
        const uint64_t next = k + 1 < n ? starts[k + 1] : 0;
        threads.emplace_back(WalkRange, std::cref(open), starts[k], next,
                             get_item, TestBlockFunction{nullptr},
                             std::cref(limits), &ranges[k]);
      }
    } catch (const std::system_error &) {
      started = false;  // no thread to spare: the whole walk, then
    }
    // The first range on this thread, its first bytes judged by TestBlock.
    if (started) {
      WalkRange(open, 0, n > 1 ? starts[1] : 0, get_item, test_block, limits,
                &ranges[0]);
    }
    for (std::thread &thread : threads) thread.join();
    if (!started) return false;
  }
  for (const RangeWalk &range : ranges) {
    if (range.status != WalkStatus::kDone &&
        range.status != WalkStatus::kStopped) {
      return false;
    }
  }
  // Range by range: the walk so far up to where it meets the next range's,
  // then that one's; a walk that reached the log's end is the rest.
  struct Piece {
    std::size_t range, first, count;
  };
  std::vector<Piece> pieces;
  std::size_t current = 0;
  std::size_t first = 0;
  for (std::size_t k = 1; k < n; ++k) {
    std::size_t meet_before = 0;
    std::size_t meet_after = 0;
    if (!FindMeeting(ranges[current], first, ranges[k], &meet_before,
                     &meet_after)) {
      if (ranges[current].status == WalkStatus::kDone) break;
      return false;
    }
    pieces.push_back({current, first, meet_before + 1 - first});
    current = k;
    first = meet_after + 1;
  }
  const RangeWalk &last = ranges[current];
  if (last.status != WalkStatus::kDone) return false;
  pieces.push_back({current, first, last.placer.held() - first});
  // Each range's sessions let go once taken: a session is held twice only
  // for a range at a time.
  for (const Piece &piece : pieces) {
    placer->Append(ranges[piece.range].placer, piece.first, piece.count);
    ranges[piece.range].placer = YearPlacer(nullptr);
  }
  *stats = WalkStats{};
  *end = starts[current] + last.stats.bytes_read;
  stats->bytes_read = std::size_t(*end);
  stats->incomplete = last.stats.incomplete;
  // Where a later walk goes on: the last walk stands where the whole walk
  // would, its bytes from there on the same.
  stats->tail_known = last.stats.tail_known;
  stats->tail_lines = last.stats.tail_lines;
  stats->tail_column = last.stats.tail_column;
  stats->tail_start = last.stats.tail_start;
  *status = WalkStatus::kDone;
  return true;
}

RangeOpener FileRangeOpener(const std::string &path, const FileFacts &facts) {
  return [path, facts](uint64_t offset) -> std::unique_ptr<ByteSource> {
    std::string reason;
    bool missing = false;
    std::FILE *file = OpenForReading(path, &reason, &missing);
    if (file == nullptr) return nullptr;
    if (!SameFile(LookUpOpenFile(file), facts)) {
      std::fclose(file);
      return nullptr;
    }
    return std::make_unique<FileRange>(file, offset);
  };
}

}  // namespace kyv_lister
