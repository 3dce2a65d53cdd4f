// The search for a session, written once for every set of line scans
// (line_scan.h): scan_variants_*.cc builds it for each variant it offers.
// Included there alone.
#ifndef KYV_LOGREADING_SESSION_SEARCH_H
#define KYV_LOGREADING_SESSION_SEARCH_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Kyv_Quenrix.h"
#include "logreading/crt.h"
#include "logreading/line_scan.h"
#include "logreading/log_line.h"
#include "logreading/scan_tuning.h"
#include "logreading/search_cursor.h"
#include "logreading/timestamps.h"
#include "logreading/word_width.h"
#include "logreading/zone.h"

namespace kyv::session_search {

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

// The line scan passes over every line whose message begins otherwise.
static_assert(IsWantedMessage(kIncomingAnywhere) && IsWantedMessage(kDial) &&
              IsWantedMessage(kRemoteLine) && IsWantedMessage(kEndMarker));

// An incoming answer stands this far after the message column, also when the
// line matched the prefix without its blank.
constexpr std::size_t kIncomingStep = Length(kIncomingCall);
// A dial's answer stands three characters after the character that follows
// its "|", unless that character is a CR.
constexpr std::size_t kBarToAnswer = 3;
// A CR at the answer's place: the CR and its line feed are stepped over and
// the answer stands at the first column of the next line.
constexpr std::size_t kLineBreakStep = 2;
// Characters of the remote's word kept; the field holds them and a NUL.
constexpr std::size_t kRemoteKept = sizeof(SessionRecord::Remote) - 1;

constexpr char kIncomingDirection = 'I';
constexpr char kOutgoingDirection = 'O';

// --- Start lines ---

enum class SessionKind { kNone, kIncoming, kOutgoing };

inline SessionKind KindOfLine(Cursor *c, const char *line, bool first_test) {
  // The message's first character tells which prefix to compare, if any.
  if (!Holds(c, line, kStampLength + 1)) return SessionKind::kNone;
  switch (line[kStampLength]) {
    case kIncomingCall[0]:
      return (first_test ? MessageIs(c, line, kIncomingAnywhere)
                         : MessageIs(c, line, kIncomingCall))
                 ? SessionKind::kIncoming
                 : SessionKind::kNone;
    case kDial[0]:
      return MessageIs(c, line, kDial) ? SessionKind::kOutgoing
                                       : SessionKind::kNone;
    default:
      return SessionKind::kNone;
  }
}

// The first "|" or line feed at or after p, or null at the terminator.
template <typename Scans>
const char *FindOnDialLine(Cursor *c, const char *p) {
  return Seek<Scans::FindBarOrLineFeed>(c, p, 0);
}

struct Start {
  const char *answer = nullptr;  // just after "CONNECT ", or null
  SessionKind kind = SessionKind::kNone;
  // The start line's first character when it begins a line (after a line
  // feed, or at the text's start); else null.
  const char *line = nullptr;
  // The end of the part of its message that the search compared: from the
  // message column up to here the line holds no line feed.
  const char *compared_end = nullptr;
};

// The first answered start from position on: the first test at position
// itself, then each line after a line feed. None as well when the start line
// it is at begins at or after give_up_at (when given), as its answer would
// lie beyond it.
template <typename Scans>
Start FindStart(Cursor *c, const char *position, const char *give_up_at) {
  for (;;) {
    if (give_up_at != nullptr && position >= give_up_at) return Start();
    const char *line = position;
    bool begins_line = position == c->text || position[-1] == '\n';
    SessionKind kind = KindOfLine(c, line, true);
    std::size_t incoming_compared = Length(kIncomingAnywhere);
    while (kind == SessionKind::kNone) {
      const char *lf = NextWantedLine<Scans>(c, line);
      if (lf == nullptr) return Start();
      line = lf + 1;
      begins_line = true;
      if (give_up_at != nullptr && line >= give_up_at) return Start();
      kind = KindOfLine(c, line, false);
      incoming_compared = Length(kIncomingCall);
    }
    const char *p = line + kStampLength;
    const char *compared_end;
    if (kind == SessionKind::kIncoming) {
      if (!Holds(c, p, kIncomingStep)) return Start();
      compared_end = p + incoming_compared;
      p += kIncomingStep;
    } else {
      const char *bar = FindOnDialLine<Scans>(c, p);
      if (bar == nullptr) return Start();
      if (*bar == '\n') {
        // A dial line without "|" is dropped and the search goes on from the
        // next line, as from any dropped start. Looking for the "|" in later
        // lines would jump over their sessions.
        position = bar + 1;
        continue;
      }
      p = bar + 1;
      compared_end = p;
      if (*p != '\r') {
        if (!Holds(c, p, kBarToAnswer)) return Start();
        p += kBarToAnswer;
      }
    }
    if (*p == '\r') {
      if (!Holds(c, p, kLineBreakStep)) return Start();
      p += kLineBreakStep;
    }
    if (BeginsWith(c, p, kConnect)) {
      return Start{p + Length(kConnect), kind, begins_line ? line : nullptr,
                   compared_end};
    }
    position = p;  // not answered: the search goes on from here
  }
}

// --- The session's lines ---

// What the record needs from the lines after a session's answer.
struct SessionLines {
  const char *end = nullptr;       // just after the end marker, or null
  const char *end_line = nullptr;  // the line after its line feed
  // Where the first "Remote " test held: the answer, or a line; else null.
  const char *remote = nullptr;
  // Whether a start line may come before the end line, so that the next
  // start must be looked for.
  bool start_between = false;
};

// The lines after the answer, up to the first end line. A later "Remote "
// line belongs to some other session. No start line can come before the end
// line unless the first test after the answer, or a line before the end
// line, begins like one.
template <typename Scans>
SessionLines ScanSession(Cursor *c, const char *answer) {
  SessionLines lines;
  // The first tests are made in the middle of the answer line: the "Remote "
  // test at the answer, the next start's at the character after it.
  if (MessageIs(c, answer, kRemoteLine)) lines.remote = answer;
  lines.start_between =
      *answer != '\0' && KindOfLine(c, answer + 1, true) != SessionKind::kNone;
  for (const char *from = answer;;) {
    const char *lf = NextWantedLine<Scans>(c, from);
    if (lf == nullptr) return lines;
    const char *line = lf + 1;
    const char first = line[kStampLength];
    if (first == kEndMarker[0]) {
      if (MessageIs(c, line, kEndMarker)) {
        lines.end = line + kStampLength + Length(kEndMarker);
        lines.end_line = line;
        return lines;
      }
    } else if (first == kRemoteLine[0]) {
      if (lines.remote == nullptr && MessageIs(c, line, kRemoteLine)) {
        lines.remote = line;
      }
    } else if (KindOfLine(c, line, true) != SessionKind::kNone) {
      lines.start_between = true;
    }
    from = line;
  }
}

// --- The record ---

// Where the walk back from p ends (p itself included): just after the last
// line feed in [line, p], or line when there is none. Without a line (null,
// or after p), the walk goes back as far as the text's start.
// REQUIRES: line, when given, is the first character of a line.
template <typename Scans>
const char *WalkBack(const char *p, const char *line, const char *text) {
  if (line == nullptr || line > p) return LineStartOf(p, text);
  const char *lf = Scans::FindLastLineFeedOrLast(line, p + 1);
  return lf == p + 1 ? line : lf + 1;
}

// The start line's time where the walks back would surely take its stamp,
// else 0. They would when a line feed can stand only right before "CONNECT
// ": not in a whole stamp, nor in the compared message, nor between it and
// "CONNECT ". Then the answer's line is the start line, or one that begins
// at "CONNECT " and has no stamp, whose line before is the start line again.
// Most starts are one of the two, in no order: both take this one path, with
// no branch on which of them a start is.
inline LogTime StartLineTime(const Start &start, SessionStamps *stamps) {
  const char *answer = start.answer;
  if (start.line == nullptr || *answer == '\n' || IsLineStamp(answer)) return 0;
  const char *before_connect = answer - Length(kConnect) - 1;
  for (const char *p = start.compared_end; p < before_connect; ++p) {
    if (*p == '\n') return 0;
  }
  return stamps->TimeOfWholeStamp(start.line);
}

// The time of the session's start: the answer's own line, or else the line
// before it when the answer stood on an unstamped line of its own.
template <typename Scans>
LogTime StartTimeOf(const Start &start, const char *text,
                    SessionStamps *stamps) {
  // A time of 0 on the start line leaves the walks back to tell.
  const LogTime on_start_line = StartLineTime(start, stamps);
  if (on_start_line != 0) return on_start_line;
  // The walk back includes the answer position itself: an answer on a line
  // feed takes the line after it.
  const char *answer = start.answer;
  const char *answer_line = WalkBack<Scans>(answer, start.line, text);
  const LogTime on_answer_line =
      stamps->TimeOf(StampOnLine(answer, answer_line));
  if (on_answer_line != 0) return on_answer_line;
  // On the first line there is no line before. A line feed at the very start
  // of the text has only an empty line before it, and no character there.
  if (answer_line - text < 2) return 0;
  const char *last_of_line_before = answer_line - 2;
  return stamps->TimeOf(
      StampOnLine(last_of_line_before,
                  WalkBack<Scans>(last_of_line_before, start.line, text)));
}

// The time of the end line. Its marker holds no line feed, so with a whole
// stamp before it the walk back from the marker's end ends at the line's
// start, unless that end is a line feed itself.
template <typename Scans>
LogTime EndTimeOf(const SessionLines &lines, const char *text,
                  SessionStamps *stamps) {
  const char *end = lines.end;
  if (*end != '\n' && !IsLineStamp(end)) {
    const LogTime time = stamps->TimeOfWholeStamp(lines.end_line);
    if (time != 0) return time;
  }
  return stamps->TimeOf(
      StampOnLine(end, WalkBack<Scans>(end, lines.end_line, text)));
}

// Seconds from start to the end line's time. A missing time (0) on either
// side gives 0: a difference with a missing time would be decades long.
inline int32_t DurationOf(LogTime start, LogTime end_time) {
  if (start == 0 || end_time == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(end_time) -
                              static_cast<uint32_t>(start));
}

// The remote's word: after the stamp of the line that follows the "Remote "
// line, whatever that line is; null when the text ends first.
template <typename Scans>
const char *RemoteWord(Cursor *c, const char *remote) {
  if (remote == nullptr) return nullptr;
  const char *lf = NextLineFeed<Scans>(c, remote);
  if (lf == nullptr || !Holds(c, lf + 1, kStampLength)) return nullptr;
  return lf + 1 + kStampLength;
}

// Copies the word and the blank that ends it, then a NUL. A CR, a line feed
// or the terminator ends the copy first and is not copied, so the field never
// holds a line break or text of the next line; a longer word is cut.
// REQUIRES: word, when not null, lies at or before c.measured_end.
template <typename Scans>
void CopyRemote(const Cursor &c, const char *word, char *remote) {
  std::size_t n = 0;
  if (word != nullptr) {
    // The measured text is searched a block at a time; a word that runs on
    // past it is read on a character at a time, up to the terminator.
    const auto measured = std::size_t(c.measured_end - word);
    const std::size_t searched =
        measured < kRemoteKept ? measured : kRemoteKept;
    n = std::size_t(Scans::FindWordEnd(word, word + searched) - word);
    if (n == searched) {
      while (n < kRemoteKept && word[n] != '\0' && word[n] != ' ' &&
             word[n] != '\r' && word[n] != '\n') {
        ++n;
      }
    }
    if (n < kRemoteKept && word[n] == ' ') ++n;  // the blank is copied too
    CopyChars(remote, word, n);
  }
  remote[n] = '\0';
}

// ReadShortNumber where it pays and the word at p lies in the measured text.
inline bool ReadMeasuredNumber(const Cursor &c, const char *p, uint32_t *value,
                               int *digits) {
  return kWordAtATime && p <= c.measured_end && c.measured_end - p >= 8 &&
         ReadShortNumber(p, value, digits);
}

// The number of the digits at p as ReadNumber reads them, and their count in
// *digits (0 for none): a word at a time where it pays, else in place, with
// no call of ReadNumber for the common case.
inline uint32_t DigitsAt(const Cursor &c, const char *p, int *digits) {
  uint32_t value;
  if (ReadMeasuredNumber(c, p, &value, digits)) return value;
  value = 0;  // unsigned, so that overflow wraps as ReadNumber's does
  int n = 0;
  for (; IsDigit(p[n]); ++n) value = value * 10u + uint32_t(p[n] - '0');
  *digits = n;
  return value;
}

// ReadNumber at p, without a call when digits begin there.
inline int32_t NumberAt(const Cursor &c, const char *p) {
  int digits;
  const uint32_t value = DigitsAt(c, p, &digits);
  return digits != 0 ? static_cast<int32_t>(value) : ReadNumber(p);
}

// The number after the first "/" from p on, or 0 when the line ends first: a
// "/" on a later line belongs to some other line's text.
inline int32_t NumberAfterSlash(const Cursor &c, const char *p) {
  while (*p != '/' && *p != '\n' && *p != '\0') ++p;
  return *p == '/' ? NumberAt(c, p + 1) : 0;
}

// The end line's numbers: the first after the marker, the second after the
// line's first "/". Blanks and digits hold no "/", so after a first number of
// blanks and digits alone the search for the "/" goes on from its end.
inline void ReadEndNumbers(const Cursor &c, const char *end, int32_t *first,
                           int32_t *second) {
  const char *p = end;
  while (*p == ' ') ++p;
  int digits;
  const uint32_t value = DigitsAt(c, p, &digits);
  if (digits != 0) {
    *first = static_cast<int32_t>(value);
    *second = NumberAfterSlash(c, p + digits);
    return;
  }
  *first = ReadNumber(end);
  *second = NumberAfterSlash(c, end);
}

// Fills the record, field by field in this order.
template <typename Scans>
void FillRecord(Cursor *c, const char *text, const Start &start,
                const SessionLines &lines, Today (*read_today)(),
                const ZoneState &zone, SessionRecord *record) {
  // Today is read once for both times of the session.
  SessionStamps stamps(read_today(), zone);
  record->ConnectSpeed = NumberAt(*c, start.answer);
  const LogTime start_time = StartTimeOf<Scans>(start, text, &stamps);
  record->StartTime = start_time;
  record->Duration =
      DurationOf(start_time, EndTimeOf<Scans>(lines, text, &stamps));
  record->Direction = start.kind == SessionKind::kIncoming ? kIncomingDirection
                                                           : kOutgoingDirection;
  CopyRemote<Scans>(*c, RemoteWord<Scans>(c, lines.remote), record->Remote);
  int32_t first;
  int32_t second;
  ReadEndNumbers(*c, lines.end, &first, &second);
  record->EndFirstNumber = first;
  record->EndSecondNumber = second;
}

// The first complete session in text, as FindSession (find_session.h), with the
// times read against today's date from read_today and zone. Everything the
// search calls is inlined into it, so that the cursor's bounds stay in
// registers: the functions of this file, and in builds optimised at link time
// the scans of the other files of the core too.
template <typename Scans>
[[gnu::flatten]] const char *FindSession(const char *text,
                                         SessionRecord *record,
                                         Today (*read_today)(),
                                         const ZoneState &zone) {
  Cursor c{text, text};
  c.measure = Scans::MeasureText;
  Start start = FindStart<Scans>(&c, text, nullptr);
  if (start.answer == nullptr) return nullptr;
  for (;;) {
    const SessionLines lines = ScanSession<Scans>(&c, start.answer);
    // No end line after this start: neither it nor a later one completes.
    if (lines.end == nullptr) return nullptr;
    if (lines.start_between) {
      // The session counts when its end marker comes before the next start's
      // answer; otherwise it is skipped, and the next one tried.
      const Start next = FindStart<Scans>(&c, start.answer + 1, lines.end);
      if (next.answer != nullptr && next.answer < lines.end) {
        start = next;
        continue;
      }
    }
    FillRecord<Scans>(&c, text, start, lines, read_today, zone, record);
    return lines.end;
  }
}

}  // namespace kyv::session_search

#endif
