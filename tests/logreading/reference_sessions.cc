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

// The answer's own line, else the line before it; 0 on the first line.
LogTime StartTime(const char *text, const char *answer, kyv::Today today,
                  const kyv::ZoneState &zone) {
  const LogTime on_answer_line = kyv::GetDateTime(answer, text, today, zone);
  if (on_answer_line != 0) return on_answer_line;
  const char *line = LineStart(answer, text);
  // The line before ends with the line feed at line - 1; its last other
  // character, if it has one, stands at line - 2.
  if (line - text < 2) return 0;
  return kyv::GetDateTime(line - 2, text, today, zone);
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
  const LogTime start = StartTime(text, answer, today, zone);
  record->StartTime = start;
  const LogTime end_time = kyv::GetDateTime(end, text, today, zone);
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
