#include "logreading/reference_sessions.h"

#include <cstdint>
#include <cstring>

#include "logreading/log_line.h"
#include "logreading/timestamps.h"

namespace kyv_reference {
namespace {

using kyv::kStampLength;

constexpr char kIncomingAnywhere[] = "Incoming call:";
constexpr char kIncomingCall[] = "Incoming call: ";
constexpr char kDial[] = "Dial: ";
constexpr char kConnect[] = "CONNECT ";
constexpr char kRemoteLine[] = "Remote ";
constexpr char kEndMarker[] = "End EMSI session:";
constexpr std::size_t kIncomingStep = sizeof kIncomingCall - 1;
constexpr std::size_t kBarToAnswer = 3;
constexpr std::size_t kLineBreakStep = 2;
constexpr std::size_t kRemoteKept = sizeof(SessionRecord::Remote) - 1;

// p moved on by n characters, or null when the terminator comes first.
const char *Step(const char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') return nullptr;
  }
  return p + n;
}

bool MessageStartsWith(const char *line, const char *prefix) {
  return StartsWithAt(line, kStampLength, prefix);
}

SessionKind KindOfLine(const char *line, bool first_test) {
  if (MessageStartsWith(line, first_test ? kIncomingAnywhere : kIncomingCall)) {
    return SessionKind::kIncoming;
  }
  if (MessageStartsWith(line, kDial)) return SessionKind::kOutgoing;
  return SessionKind::kNone;
}

// The first line feed at or after p, or null.
const char *NextLineFeed(const char *p) {
  while (*p != '\0' && *p != '\n') ++p;
  return *p == '\n' ? p : nullptr;
}

// The walk back from position, position itself included, to the line feed
// before it: the first character of position's line.
const char *LineStart(const char *position, const char *text) {
  const char *p = position;
  while (p != text && *p != '\n') --p;
  return *p == '\n' ? p + 1 : text;
}

// The stamp of the answer's own line, else of the line before it; null on
// the first line.
const char *StartStamp(const char *text, const char *answer) {
  const char *on_answer_line = kyv::FindStampedLine(answer, text);
  if (on_answer_line != nullptr) return on_answer_line;
  const char *line = LineStart(answer, text);
  // The line before ends with the line feed at line - 1; its last other
  // character, if it has one, stands at line - 2.
  if (line - text < 2) return nullptr;
  return kyv::FindStampedLine(line - 2, text);
}

int8_t MonthOf(const char *stamp) {
  return static_cast<int8_t>(kyv::ReadNumber(stamp + 3));
}

// The year GetDateTime infers for a stamp: a later month than today's is
// last year's.
int32_t YearOf(const char *stamp, kyv::Today today) {
  return MonthOf(stamp) > today.month ? today.year - 1 : today.year;
}

// The time of the stamp in year, its fields read as GetDateTime reads them.
LogTime TimeIn(const char *stamp, int32_t year, const kyv::ZoneState &zone) {
  return kyv::ToLogTime(
      year, MonthOf(stamp), static_cast<int8_t>(kyv::ReadNumber(stamp)),
      static_cast<uint8_t>(kyv::ReadNumber(stamp + 6)),
      static_cast<uint8_t>(kyv::ReadNumber(stamp + 9)),
      static_cast<uint8_t>(kyv::ReadNumber(stamp + 12)), zone);
}

// The end line's time: GetDateTime's, except that an end of January after a
// start of December is in the year after the start's.
LogTime EndTime(const char *text, const char *start_stamp, const char *end,
                kyv::Today today, const kyv::ZoneState &zone) {
  const char *end_stamp = kyv::FindStampedLine(end, text);
  if (start_stamp != nullptr && end_stamp != nullptr &&
      MonthOf(start_stamp) == 12 && MonthOf(end_stamp) == 1) {
    return TimeIn(end_stamp, YearOf(start_stamp, today) + 1, zone);
  }
  return kyv::GetDateTime(end, text, today, zone);
}

// The word after the stamp of the line that follows the first "Remote "
// line: tested at the answer itself, then on each line after a line feed,
// before the end line only. Null when there is none.
const char *RemoteWord(const char *answer, const char *end) {
  const char *end_line = end - (kStampLength + sizeof kEndMarker - 1);
  const char *r = answer;
  while (!MessageStartsWith(r, kRemoteLine)) {
    const char *lf = NextLineFeed(r);
    if (lf == nullptr || lf + 1 >= end_line) return nullptr;
    r = lf + 1;
  }
  const char *lf = NextLineFeed(r);
  if (lf == nullptr) return nullptr;
  return Step(lf + 1, kStampLength);
}

// The word and the blank that ends it; a CR, a line feed or the terminator
// ends the copy first and is not copied. Cut at 99 characters.
void CopyRemote(const char *word, char *remote) {
  std::size_t n = 0;
  while (word != nullptr && n < kRemoteKept) {
    const char c = word[n];
    if (c == '\0' || c == '\r' || c == '\n') break;
    remote[n++] = c;
    if (c == ' ') break;
  }
  remote[n] = '\0';
}

// The number after the first "/" on the end line, 0 without one.
int32_t NumberAfterSlash(const char *end) {
  const char *p = end;
  while (*p != '\0' && *p != '\n' && *p != '/') ++p;
  return *p == '/' ? kyv::ReadNumber(p + 1) : 0;
}

}  // namespace

bool StartsWithAt(const char *p, std::size_t offset, const char *prefix) {
  for (std::size_t i = 0; i < offset; ++i) {
    if (p[i] == '\0') return false;
  }
  return kyv::StartsWith(p + offset, prefix);
}

const char *FindSessionStart(const char *position, SessionKind *kind) {
  *kind = SessionKind::kNone;
  for (;;) {
    const char *line = position;
    SessionKind found = KindOfLine(line, true);
    while (found == SessionKind::kNone && *line != '\0') {
      if (*line++ == '\n') found = KindOfLine(line, false);
    }
    if (found == SessionKind::kNone) return nullptr;
    const char *p = line + kStampLength;
    if (found == SessionKind::kIncoming) {
      p = Step(p, kIncomingStep);
    } else {
      while (*p != '\0' && *p != '\n' && *p != '|') ++p;
      if (*p == '\0') return nullptr;
      if (*p == '\n') {
        position = p + 1;
        continue;
      }
      ++p;
      if (*p != '\r') p = Step(p, kBarToAnswer);
    }
    if (p != nullptr && *p == '\r') p = Step(p, kLineBreakStep);
    if (p == nullptr) return nullptr;
    if (kyv::StartsWith(p, kConnect)) {
      *kind = found;
      return p + sizeof kConnect - 1;
    }
    position = p;
  }
}

const char *FindMessageLine(const char *position, const char *text,
                            const char *limit) {
  for (const char *p = position; *p != '\0'; ++p) {
    if (limit != nullptr && p >= limit) return nullptr;
    if (*p == '\n' && MessageStartsWith(p + 1, text)) {
      return p + 1 + kStampLength + std::strlen(text);
    }
  }
  return nullptr;
}

const char *GetItem(const char *text, SessionRecord *record, kyv::Today today,
                    const kyv::ZoneState &zone) {
  SessionKind kind;
  const char *answer = FindSessionStart(text, &kind);
  const char *end = nullptr;
  for (;;) {
    if (answer == nullptr) return nullptr;
    SessionKind next_kind = SessionKind::kNone;
    const char *next =
        *answer != '\0' ? FindSessionStart(answer + 1, &next_kind) : nullptr;
    end = FindMessageLine(answer, kEndMarker, next);
    if (end != nullptr && next != nullptr && end > next) end = nullptr;
    if (end != nullptr) break;
    // No end line before the next start: this session is skipped.
    answer = next;
    kind = next_kind;
  }
  record->ConnectSpeed = kyv::ReadNumber(answer);
  const char *start_stamp = StartStamp(text, answer);
  const LogTime start = start_stamp != nullptr
                            ? kyv::GetDateTime(start_stamp, text, today, zone)
                            : 0;
  record->StartTime = start;
  const LogTime end_time = EndTime(text, start_stamp, end, today, zone);
  // A missing time on either side gives no duration.
  record->Duration =
      start == 0 || end_time == 0
          ? 0
          : static_cast<int32_t>(uint32_t(end_time) - uint32_t(start));
  record->Direction = kind == SessionKind::kIncoming ? 'I' : 'O';
  CopyRemote(RemoteWord(answer, end), record->Remote);
  record->EndFirstNumber = kyv::ReadNumber(end);
  record->EndSecondNumber = NumberAfterSlash(end);
  return end;
}

}  // namespace kyv_reference
