#include "logreading/sessions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logreading/logtext.h"
#include "logreading/timestamps.h"

namespace kyv {
namespace {

// Start lines. The first test of a search, made wherever the search begins,
// accepts the incoming prefix without its blank; every line after a line
// feed needs the blank.
constexpr char kIncomingAnywhere[] = "Incoming call:";
constexpr char kIncomingCall[] = "Incoming call: ";
constexpr char kDial[] = "Dial: ";
constexpr char kConnect[] = "CONNECT ";
constexpr char kRemoteLine[] = "Remote ";
constexpr char kEndMarker[] = "End EMSI session:";

template <std::size_t N>
constexpr std::size_t Length(const char (&)[N]) {
  return N - 1;
}

// An incoming answer stands this far after the message column, also when the
// line matched the prefix without its blank.
constexpr std::size_t kIncomingStep = Length(kIncomingCall);
// A dial's answer stands three characters after the character that follows
// its "|", unless that character is a CR.
constexpr std::size_t kBarToAnswer = 3;
// A CR at the answer's place: the CR and its line feed are stepped over and
// the answer stands at the first column of the next line.
constexpr std::size_t kLineBreakStep = 2;
// The end line, from its first character to just after its marker.
constexpr std::size_t kEndLead = kStampLength + Length(kEndMarker);
// Characters of the remote's word kept; the field holds them and a NUL.
constexpr std::size_t kRemoteMax = sizeof(SessionRecord::Remote) - 1;

constexpr char kIncomingDirection = 'I';
constexpr char kOutgoingDirection = 'O';

// p moved on by n characters, or null when the terminator comes first.
const char *Advance(const char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') return nullptr;
  }
  return p + n;
}

// The first wanted character at or after p on p's line, or the line feed or
// terminator that ends the line first.
const char *FindOnLine(const char *p, char wanted) {
  while (*p != wanted && *p != '\n' && *p != '\0') ++p;
  return p;
}

// The first line feed at or after p and before limit (no limit when null), or
// null when the terminator or limit comes first.
const char *FindLineFeed(const char *p, const char *limit) {
  for (; limit == nullptr || p < limit; ++p) {
    if (*p == '\n') return p;
    if (*p == '\0') return nullptr;
  }
  return nullptr;
}

bool AtOrBeyond(const char *p, const char *giveUpAt) {
  return giveUpAt != nullptr && p >= giveUpAt;
}

SessionKind KindOfLine(const char *line, const char *incoming) {
  const char *message = Advance(line, kStampLength);
  if (message == nullptr) return SessionKind::kNone;
  if (StartsWith(message, incoming)) return SessionKind::kIncoming;
  if (StartsWith(message, kDial)) return SessionKind::kOutgoing;
  return SessionKind::kNone;
}

// The first start line from position on: position itself, then each line
// after a line feed. Null when there is none, or when it would begin at or
// beyond giveUpAt (its answer would lie beyond it).
const char *FindStartLine(const char *position, const char *giveUpAt,
                          SessionKind *kind) {
  if (AtOrBeyond(position, giveUpAt)) return nullptr;
  *kind = KindOfLine(position, kIncomingAnywhere);
  while (*kind == SessionKind::kNone) {
    const char *lf = FindLineFeed(position, giveUpAt);
    if (lf == nullptr) return nullptr;
    position = lf + 1;
    if (AtOrBeyond(position, giveUpAt)) return nullptr;
    *kind = KindOfLine(position, kIncomingCall);
  }
  return position;
}

// The time of the session's start: the answer's own line, or else the line
// before it when the answer stood on an unstamped line of its own.
LogTime StartTimeOf(const char *answer, const char *text) {
  const LogTime onAnswerLine = GetDateTime(answer, text);
  if (onAnswerLine != 0) return onAnswerLine;
  // The walk back includes the answer position itself, as the timestamp
  // lookup's walk does: an answer position on a line feed finds that line
  // feed, and one character back lies on the answer's own line.
  const char *lf = answer;
  while (lf > text && *lf != '\n') --lf;
  // On the first line there is no line before. A line feed at the very start
  // of the text has only an empty line before it, and no character there.
  if (*lf != '\n' || lf == text) return 0;
  return GetDateTime(lf - 1, text);
}

// Seconds from start to the end line's time. A missing time (0) on either
// side gives 0: a difference with a missing time would be decades long.
int32_t DurationOf(LogTime start, LogTime endTime) {
  if (start == 0 || endTime == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(endTime) -
                              static_cast<uint32_t>(start));
}

// The session's "Remote " line: tested first at the answer position itself
// (in the middle of the answer line), then at each line after a line feed.
// Only lines that begin before the end line count: the "Remote " line of a
// later session names another node. Null when there is none.
const char *FindRemoteLine(const char *answer, const char *endLine) {
  const char *r = answer;
  while (r < endLine) {
    if (StartsWithAt(r, kStampLength, kRemoteLine)) return r;
    const char *lf = FindLineFeed(r, endLine);
    if (lf == nullptr) return nullptr;
    r = lf + 1;
  }
  return nullptr;
}

// The remote's word: past the line feed that ends the "Remote " line and the
// stamp of the line after it, whatever that line is (the end line itself
// when the "Remote " line comes last). Null when there is no "Remote " line
// or the text ends first.
const char *FindRemoteWord(const char *remoteLine) {
  if (remoteLine == nullptr) return nullptr;
  const char *lf = FindLineEnd(remoteLine);
  if (*lf == '\0') return nullptr;
  return Advance(lf + 1, kStampLength);
}

// Copies the word and the blank that ends it, then a NUL. A CR, a line feed
// or the terminator ends the copy first and is not copied, so the field never
// holds a line break or text of the next line; a longer word is cut.
void CopyRemote(const char *word, char *remote) {
  std::size_t n = 0;
  if (word != nullptr) {
    while (n < kRemoteMax) {
      const char c = word[n];
      if (c == '\0' || c == '\r' || c == '\n') break;
      remote[n++] = c;
      if (c == ' ') break;
    }
  }
  remote[n] = '\0';
}

// The number after the end line's "/", or 0 when the end line has none: a "/"
// on a later line belongs to some other line's text.
int32_t NumberAfterSlash(const char *end) {
  const char *slash = FindOnLine(end, '/');
  return *slash == '/' ? ReadNumber(slash + 1) : 0;
}

// Fills the record, field by field in this order, for the session answered
// at answer whose end marker ends at end.
void FillRecord(const char *text, const char *answer, SessionKind kind,
                const char *end, SessionRecord *record) {
  record->ConnectSpeed = ReadNumber(answer);
  const LogTime start = StartTimeOf(answer, text);
  record->StartTime = start;
  record->Duration = DurationOf(start, GetDateTime(end, text));
  record->Direction =
      kind == SessionKind::kIncoming ? kIncomingDirection : kOutgoingDirection;
  CopyRemote(FindRemoteWord(FindRemoteLine(answer, end - kEndLead)),
             record->Remote);
  record->EndFirstNumber = ReadNumber(end);
  record->EndSecondNumber = NumberAfterSlash(end);
}

}  // namespace

const char *FindSessionStart(const char *position, SessionKind *kind,
                             const char *giveUpAt) {
  *kind = SessionKind::kNone;
  for (;;) {
    SessionKind found = SessionKind::kNone;
    const char *p = FindStartLine(position, giveUpAt, &found);
    if (p == nullptr) return nullptr;
    p += kStampLength;  // the start line's test read these characters
    if (found == SessionKind::kIncoming) {
      p = Advance(p, kIncomingStep);
    } else {
      const char *bar = FindOnLine(p, '|');
      if (*bar == '\0') return nullptr;
      if (*bar == '\n') {
        // A dial line without "|" is dropped and the search goes on from the
        // first character of the next line, as after any dropped start.
        // Looking for the "|" in later lines would jump over their sessions.
        position = bar + 1;
        continue;
      }
      p = bar + 1;
      if (*p != '\r') p = Advance(p, kBarToAnswer);
    }
    if (p != nullptr && *p == '\r') p = Advance(p, kLineBreakStep);
    // A step over the terminator: no answer can follow.
    if (p == nullptr) return nullptr;
    if (StartsWith(p, kConnect)) {
      *kind = found;
      return p + Length(kConnect);
    }
    position = p;  // not answered: the search goes on from here
  }
}

const char *FindMessageLine(const char *position, const char *text,
                            const char *limit) {
  const std::size_t length = std::strlen(text);
  for (const char *lf = FindLineFeed(position, limit); lf != nullptr;
       lf = FindLineFeed(lf + 1, limit)) {
    if (StartsWithAt(lf + 1, kStampLength, text)) {
      return lf + 1 + kStampLength + length;
    }
  }
  return nullptr;
}

const char *FindSession(const char *text, SessionRecord *record) {
  SessionKind kind = SessionKind::kNone;
  const char *cur = FindSessionStart(text, &kind);
  if (cur == nullptr) return nullptr;
  // The first end line after the start, found once and kept while later
  // starts are tried, so that skipped sessions cost no rescan.
  const char *end = FindMessageLine(cur, kEndMarker);
  for (;;) {
    // No end line after this start: neither it nor a later one completes.
    if (end == nullptr) return nullptr;
    // The session counts when its end marker comes before the next start's
    // answer; the next start is looked for only that far.
    SessionKind nextKind = SessionKind::kNone;
    const char *next =
        *cur == '\0' ? nullptr : FindSessionStart(cur + 1, &nextKind, end);
    if (next == nullptr || next > end) break;
    // Skipped: the next session started before this one's end line.
    cur = next;
    kind = nextKind;
    // The end line still counts when it begins after the new start.
    if (end - kEndLead <= cur) end = FindMessageLine(cur, kEndMarker);
  }
  FillRecord(text, cur, kind, end, record);
  return end;
}

}  // namespace kyv
