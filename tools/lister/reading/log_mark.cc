#include "lister/reading/log_mark.h"

#include <algorithm>
#include <vector>

namespace kyv_lister {
namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3u;
// The bytes read at a time where the walk's end is looked for.
constexpr std::size_t kChunk = 65536;

// The digest of the n bytes of file from from; false when they cannot all
// be read.
bool DigestAt(LogFile &file, uint64_t from, uint64_t n, uint64_t *digest) {
  char buffer[kMarkDigestBytes];
  uint64_t d = DigestBytes(nullptr, 0);
  while (n > 0) {
    std::size_t got = 0;
    const auto want = std::size_t(std::min<uint64_t>(n, sizeof buffer));
    if (!file.ReadBytesAt(from, buffer, want, &got) || got == 0) return false;
    d = DigestBytes(buffer, got, d);
    from += got;
    n -= got;
  }
  *digest = d;
  return true;
}

// Reads exactly n bytes of file at from into out.
bool ReadExactly(LogFile &file, uint64_t from, std::size_t n, char *out) {
  while (n > 0) {
    std::size_t got = 0;
    if (!file.ReadBytesAt(from, out, n, &got) || got == 0) return false;
    from += got;
    out += got;
    n -= got;
  }
  return true;
}

// The walk made every line feed and NUL a line end: the n-th of them back
// from end (from 1), not before start. Then the CRs right before it, which
// the walk's line end stands for too: *line_end is where they begin.
bool FindLineEndBack(LogFile &file, uint64_t start, uint64_t end, std::size_t n,
                     uint64_t *line_end) {
  std::vector<char> chunk(kChunk);
  bool found = false;
  uint64_t at = end;
  while (at > start) {
    const auto size = std::size_t(std::min<uint64_t>(kChunk, at - start));
    if (!ReadExactly(file, at - size, size, chunk.data())) return false;
    for (std::size_t i = size; i-- > 0;) {
      const char c = chunk[i];
      if (!found) {
        if (c == '\n' || c == '\0') found = --n == 0;
      } else if (c != '\r') {
        *line_end = at - size + i + 1;
        return true;
      }
    }
    at -= size;
  }
  if (!found) return false;
  *line_end = start;
  return true;
}

}  // namespace

uint64_t DigestBytes(const char *p, std::size_t n, uint64_t basis) {
  uint64_t d = basis;
  for (std::size_t i = 0; i < n; ++i) {
    d = (d ^ static_cast<unsigned char>(p[i])) * kFnvPrime;
  }
  return d;
}

LogReading JudgeLog(LogFile &file, const LogMark &mark) {
  const FileFacts &facts = file.facts();
  if (facts.kind != FileKind::kRegular || facts.volume != mark.volume ||
      facts.index != mark.index || facts.size < mark.size ||
      mark.resume > mark.size) {
    return LogReading::kWhole;
  }
  // A library year without 29 February reads it as 01.03: which of the two
  // the last session was depends on the sessions after it.
  if (mark.has_last) {
    const Date date = DateOfDay(DayOf(mark.last_stamp));
    if ((date.month == 2 && date.day == 29) ||
        (date.month == 3 && date.day == 1)) {
      return LogReading::kWhole;
    }
  }
  const uint64_t covered = std::min<uint64_t>(kMarkDigestBytes, mark.size);
  uint64_t head = 0, end = 0;
  if (!DigestAt(file, 0, covered, &head) || head != mark.head_digest ||
      !DigestAt(file, mark.size - covered, covered, &end) ||
      end != mark.end_digest) {
    return LogReading::kWhole;
  }
  return facts.size == mark.size ? LogReading::kUnchanged : LogReading::kFrom;
}

bool MarkAfterWalk(LogFile &file, uint64_t start, const WalkStats &stats,
                   LogMark *mark) {
  const FileFacts &facts = file.facts();
  const uint64_t end = file.read_to();
  if (facts.kind != FileKind::kRegular || stats.lines_cut != 0 ||
      !stats.tail_known || end < start) {
    return false;
  }
  uint64_t resume = 0;
  if (stats.tail_lines == 0) {
    // The walk ended on the last line, which has no line end yet.
    if (stats.incomplete > end - start) return false;
    resume = end - stats.incomplete;
  } else {
    uint64_t line_end = 0;
    if (!FindLineEndBack(file, start, end, stats.tail_lines, &line_end) ||
        line_end - start < stats.tail_column) {
      return false;
    }
    resume = line_end - stats.tail_column;
  }
  // The bytes there must be those the walk held.
  std::string there(stats.tail_start.size(), '\0');
  if (!ReadExactly(file, resume, there.size(), there.data()) ||
      there != stats.tail_start) {
    return false;
  }
  const uint64_t covered = std::min<uint64_t>(kMarkDigestBytes, end);
  if (!DigestAt(file, 0, covered, &mark->head_digest) ||
      !DigestAt(file, end - covered, covered, &mark->end_digest)) {
    return false;
  }
  mark->volume = facts.volume;
  mark->index = facts.index;
  mark->size = end;
  mark->resume = resume;
  return true;
}

}  // namespace kyv_lister
