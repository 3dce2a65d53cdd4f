#include "logreading/sessions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logreading/logtext.h"
#include "logreading/timestamps.h"
#include "logreading/zone.h"
#include "logreading/zone_platform.h"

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
// Characters of the remote's word kept; the field holds them and a NUL.
constexpr std::size_t kRemoteMax = sizeof(SessionRecord::Remote) - 1;

constexpr char kIncomingDirection = 'I';
constexpr char kOutgoingDirection = 'O';

// The scans go line by line, and each line's line feed is sought once, with
// strchr (which stops at the terminator) or with memchr up to a bound that
// such a scan found. A line feed found so tells that no terminator lies
// before it: several helpers take such a `clear` position, and within
// [p, clear) a step or a comparison needs no test for the terminator. A null
// clear, or one not beyond p, tells nothing.

// p moved on by n characters, or null when the terminator comes first.
const char *Advance(const char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') return nullptr;
  }
  return p + n;
}

// True when the n characters from p lie before clear.
bool IsClear(const char *p, std::size_t n, const char *clear) {
  return clear != nullptr && clear > p && std::size_t(clear - p) >= n;
}

const char *AdvanceWithin(const char *p, std::size_t n, const char *clear) {
  return IsClear(p, n, clear) ? p + n : Advance(p, n);
}

// The message column of the line at line, or null when the text ends first.
const char *MessageColumn(const char *line, const char *clear) {
  return AdvanceWithin(line, kStampLength, clear);
}

// StartsWith for one of the constant prefixes. A prefix that lies before
// clear is compared whole, which the compiler makes a few word compares
// instead of a loop that stops at a different character on every line.
template <std::size_t N>
bool StartsWithWithin(const char *p, const char (&prefix)[N],
                      const char *clear) {
  if (IsClear(p, N - 1, clear)) return std::memcmp(p, prefix, N - 1) == 0;
  return StartsWith(p, prefix);
}

// The first line feed at or after p and before limit (no limit when null), or
// null when the terminator or limit comes first.
// memchr reads all of [p, limit): every limit passed here was found by a
// forward scan that stops at the terminator, or is promised by the caller to
// lie at or before it, so no terminator lies in that range.
const char *FindLineFeed(const char *p, const char *limit) {
  if (limit == nullptr) return std::strchr(p, '\n');
  if (p >= limit) return nullptr;
  return static_cast<const char *>(
      std::memchr(p, '\n', std::size_t(limit - p)));
}

// How far from p the text is clear after FindLineFeed(p, limit) gave lf: to
// the line feed, to limit when the search stopped there, and nowhere when it
// met the terminator.
const char *ClearAfterSearch(const char *p, const char *lf, const char *limit) {
  if (lf != nullptr) return lf;
  return limit != nullptr ? limit : p;
}

// The first wanted character at or after p on p's line, or the line feed or
// terminator that ends the line first. lineEnd, when given and not before p,
// is the first line feed at or after the start of p's line.
const char *FindOnLine(const char *p, char wanted, const char *lineEnd) {
  // The line's end is found by a forward scan that stops at the terminator,
  // so memchr may read up to it.
  if (lineEnd == nullptr || lineEnd < p) lineEnd = FindLineEnd(p);
  const void *found = std::memchr(p, wanted, std::size_t(lineEnd - p));
  return found != nullptr ? static_cast<const char *>(found) : lineEnd;
}

// --- Start lines ---

bool AtOrBeyond(const char *p, const char *giveUpAt) {
  return giveUpAt != nullptr && p >= giveUpAt;
}

// Whether a message with this first character may begin a start line: most
// lines are told apart by it at once.
bool MayStart(char first) {
  return first == kIncomingCall[0] || first == kDial[0];
}

// The kind of start that a message begins; the first test of a search
// accepts the incoming prefix without its blank.
SessionKind KindOfMessage(const char *message, const char *clear,
                          bool firstTest) {
  if (*message == kIncomingCall[0] &&
      (firstTest ? StartsWithWithin(message, kIncomingAnywhere, clear)
                 : StartsWithWithin(message, kIncomingCall, clear))) {
    return SessionKind::kIncoming;
  }
  if (*message == kDial[0] && StartsWithWithin(message, kDial, clear)) {
    return SessionKind::kOutgoing;
  }
  return SessionKind::kNone;
}

SessionKind KindOfLine(const char *line, const char *clear, bool firstTest) {
  const char *message = MessageColumn(line, clear);
  if (message == nullptr || !MayStart(*message)) return SessionKind::kNone;
  return KindOfMessage(message, clear, firstTest);
}

// A session start as the scanner found it.
struct Start {
  const char *answer = nullptr;  // just after "CONNECT ", or null
  SessionKind kind = SessionKind::kNone;
  const char *line = nullptr;  // where the start line's test was made
  // The first line feed at or after line and before the search's giveUpAt,
  // or null when there is none.
  const char *lineEnd = nullptr;
};

// The first start line from position on: position itself, then each line
// after a line feed. False when there is none, or when it would begin at or
// beyond giveUpAt (its answer would lie beyond it). Sets start->kind,
// start->line and start->lineEnd.
bool FindStartLine(const char *position, const char *giveUpAt, Start *start) {
  if (AtOrBeyond(position, giveUpAt)) return false;
  const char *lf = FindLineFeed(position, giveUpAt);
  const char *clear = ClearAfterSearch(position, lf, giveUpAt);
  // The first test is often made near a line's end (just after the last
  // session's end marker), and its message column lies on the next line:
  // that line's line feed, which the loop seeks next anyway, is sought now.
  const char *nextLf = nullptr;
  bool nextKnown = false;
  if (lf != nullptr && !IsClear(position, kStampLength, clear)) {
    nextLf = FindLineFeed(lf + 1, giveUpAt);
    nextKnown = true;
    clear = ClearAfterSearch(lf + 1, nextLf, giveUpAt);
  }
  SessionKind kind = KindOfLine(position, clear, true);
  while (kind == SessionKind::kNone) {
    if (lf == nullptr) return false;
    position = lf + 1;
    if (AtOrBeyond(position, giveUpAt)) return false;
    lf = nextKnown ? nextLf : FindLineFeed(position, giveUpAt);
    nextKnown = false;
    kind =
        KindOfLine(position, ClearAfterSearch(position, lf, giveUpAt), false);
  }
  start->kind = kind;
  start->line = position;
  start->lineEnd = lf;
  return true;
}

// FindSessionStart, telling also where the start line was found.
Start FindStart(const char *position, const char *giveUpAt) {
  for (;;) {
    Start start;
    if (!FindStartLine(position, giveUpAt, &start)) return Start();
    // The start line's test read the stamp's characters.
    const char *p = start.line + kStampLength;
    if (start.kind == SessionKind::kIncoming) {
      p = AdvanceWithin(p, kIncomingStep, start.lineEnd);
    } else {
      const char *bar = FindOnLine(p, '|', start.lineEnd);
      if (*bar == '\0') return Start();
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
    if (p == nullptr) return Start();
    if (StartsWithWithin(p, kConnect, start.lineEnd)) {
      start.answer = p + Length(kConnect);
      return start;
    }
    position = p;  // not answered: the search goes on from here
  }
}

// --- The session's lines ---

// A session's lines after its answer, as far as the record needs them.
struct SessionLines {
  const char *end = nullptr;  // just after the end marker, or null
  // The end line's first character when no line feed lies between it and
  // end, so that the end's time needs no walk back; else null.
  const char *clearEndLine = nullptr;
  // The line feed that ends the end line, or null when none is known.
  const char *endLineEnd = nullptr;
  // The remote's word, after the stamp of the line after the first "Remote "
  // line; null when there is none.
  const char *remoteWord = nullptr;
  // Where the search for a start before the end line must begin, when one
  // may come there; null when none can.
  const char *nextFrom = nullptr;
};

// The line feed that ends the answer's line, or null when there is none: the
// start line's own when the answer stands on it, so that it is not sought
// twice.
const char *AnswerLineEnd(const Start &start) {
  if (start.lineEnd != nullptr && start.lineEnd >= start.answer) {
    return start.lineEnd;
  }
  return std::strchr(start.answer, '\n');
}

// The lines after the answer, each found and judged once: the end line
// search and the "Remote " search read the same lines, and so does the next
// start's search up to the end line, as far as telling whether it can find
// anything. nextFrom is set when the next start's first test (made at
// answer + 1, in the middle of the answer line) might succeed, or when the
// end line holds a line feed within its stamp (a line beginning there would
// be tried too): the search must then be made from answer + 1. Otherwise it
// is the first line that may start a session: no line before it can, and
// the search from answer + 1 would reach it as its first candidate.
// answerLineEnd is the line feed that ends the answer's line, or null when
// there is none.
SessionLines ScanSessionLines(const char *answer, const char *answerLineEnd) {
  SessionLines lines;
  const char *lf = answerLineEnd;
  const char *clear = ClearAfterSearch(answer, lf, nullptr);
  // The first tests are made at the answer itself: the "Remote " test at
  // answer, the next start's at answer + 1. On a short answer line they
  // reach into the next line, whose line feed the loop seeks first anyway.
  const char *nextLf = nullptr;
  bool nextKnown = false;
  if (lf != nullptr && !IsClear(answer, kStampLength + 1, clear)) {
    nextLf = std::strchr(lf + 1, '\n');
    nextKnown = true;
    clear = ClearAfterSearch(lf + 1, nextLf, nullptr);
  }
  const char *message = MessageColumn(answer, clear);
  // The text ends within the answer's stamp columns: no line after it can
  // reach its message column, so there is no end line.
  if (message == nullptr || *message == '\0') return lines;
  bool remoteSeen = StartsWithWithin(message, kRemoteLine, clear);
  bool wordNext = remoteSeen;
  if (MayStart(message[1]) &&
      KindOfMessage(message + 1, clear, true) != SessionKind::kNone) {
    lines.nextFrom = answer + 1;
  }
  while (lf != nullptr) {
    const char *line = lf + 1;
    lf = nextKnown ? nextLf : std::strchr(line, '\n');
    nextKnown = false;
    clear = ClearAfterSearch(line, lf, nullptr);
    message = MessageColumn(line, clear);
    if (wordNext) {
      // The line after the "Remote " line, whatever it is, holds the word.
      lines.remoteWord = message;
      wordNext = false;
    }
    if (message == nullptr) continue;
    if (*message == kEndMarker[0] &&
        StartsWithWithin(message, kEndMarker, clear)) {
      lines.end = message + Length(kEndMarker);
      lines.endLineEnd = lf;
      if (lf == nullptr || lf > lines.end) {
        lines.clearEndLine = line;
      } else if (lf < message && lines.nextFrom == nullptr) {
        lines.nextFrom = answer + 1;
      }
      return lines;
    }
    // Only a "Remote " line before the end line counts (the scan ends there):
    // the "Remote " line of a later session names another node.
    if (*message == kRemoteLine[0] && !remoteSeen &&
        StartsWithWithin(message, kRemoteLine, clear)) {
      remoteSeen = true;
      wordNext = true;
    }
    if (lines.nextFrom == nullptr && MayStart(*message) &&
        KindOfMessage(message, clear, false) != SessionKind::kNone) {
      lines.nextFrom = line;
    }
  }
  return lines;
}

// --- The record ---

// Where the walks back from the answer would end, when the start line tells
// without a walk: the first character of the answer's line, and of the line
// before it. Null where it is not sure.
struct AnswerLines {
  const char *answerLine = nullptr;
  const char *lineBefore = nullptr;
};

// REQUIRES: start was found from text with no giveUpAt, so that a null
// lineEnd means that the start line runs to the terminator.
AnswerLines LinesOfAnswer(const Start &start, const char *text) {
  AnswerLines lines;
  // A line feed at the answer ends the walk at once, on the line after it.
  if (*start.answer == '\n') return lines;
  // The start line's test may have been made in the middle of a line; its
  // line then begins further back.
  const bool beginsLine = start.line == text || start.line[-1] == '\n';
  if (start.lineEnd == nullptr || start.lineEnd > start.answer) {
    // The answer on the start line itself.
    if (beginsLine) lines.answerLine = start.line;
  } else if (start.answer - Length(kConnect) == start.lineEnd + 1) {
    // "CONNECT " at the first column of the line after the start line.
    lines.answerLine = start.lineEnd + 1;
    if (beginsLine && start.lineEnd > start.line) lines.lineBefore = start.line;
  }
  return lines;
}

// The time of the session's start: the answer's own line, or else the line
// before it when the answer stood on an unstamped line of its own. lines
// spares the walks back where it knows their ends.
LogTime StartTimeOf(const char *answer, const AnswerLines &lines,
                    const char *text, Today today, const ZoneState &zone) {
  // The walk back includes the answer position itself, as the timestamp
  // lookup's walk does: an answer position on a line feed finds that line
  // feed, and one character back lies on the answer's own line.
  const char *answerLine = lines.answerLine != nullptr
                               ? lines.answerLine
                               : LineStartOf(answer, text);
  const LogTime onAnswerLine =
      GetDateTimeOnLine(answer, answerLine, today, zone);
  if (onAnswerLine != 0) return onAnswerLine;
  // On the first line there is no line before. A line feed at the very start
  // of the text has only an empty line before it, and no character there.
  if (answerLine == text || answerLine - 1 == text) return 0;
  const char *lastOfLineBefore = answerLine - 2;
  const char *lineBefore = lines.lineBefore != nullptr
                               ? lines.lineBefore
                               : LineStartOf(lastOfLineBefore, text);
  return GetDateTimeOnLine(lastOfLineBefore, lineBefore, today, zone);
}

// Seconds from start to the end line's time. A missing time (0) on either
// side gives 0: a difference with a missing time would be decades long.
int32_t DurationOf(LogTime start, LogTime endTime) {
  if (start == 0 || endTime == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(endTime) -
                              static_cast<uint32_t>(start));
}

// Copies the word and the blank that ends it, then a NUL. A CR, a line feed
// or the terminator ends the copy first and is not copied, so the field never
// holds a line break or text of the next line; a longer word is cut.
void CopyRemote(const char *word, char *remote) {
  std::size_t n = 0;
  if (word != nullptr) {
    while (n < kRemoteMax) {
      const char c = word[n];
      // Every character that ends the copy lies at or below the blank, so
      // the word's own characters cost one test each.
      if (static_cast<unsigned char>(c) > ' ') {
        remote[n++] = c;
        continue;
      }
      if (c == '\0' || c == '\r' || c == '\n') break;
      remote[n++] = c;
      if (c == ' ') break;
    }
  }
  remote[n] = '\0';
}

// The number after the end line's "/", or 0 when the end line has none: a "/"
// on a later line belongs to some other line's text. lineEnd, when given, is
// the line feed that ends the end line. The "/" stands a few characters
// after the marker, nearer than a memchr call pays for.
int32_t NumberAfterSlash(const char *end, const char *lineEnd) {
  const char *slash = end;
  if (lineEnd != nullptr && lineEnd >= end) {
    while (slash < lineEnd && *slash != '/') ++slash;
  } else {
    slash = FindOnLine(end, '/', nullptr);
  }
  return *slash == '/' ? ReadNumber(slash + 1) : 0;
}

// Fills the record, field by field in this order, for the session answered
// at answer.
void FillRecord(const char *text, const char *answer, SessionKind kind,
                const AnswerLines &answerLines, const SessionLines &lines,
                SessionRecord *record) {
  // Today is read once for both times of the session: reading the clock
  // costs more than the rest of the record.
  const Today today = ReadToday();
  const ZoneState &zone = LoadedZone();
  const char *end = lines.end;
  record->ConnectSpeed = ReadNumber(answer);
  const LogTime start = StartTimeOf(answer, answerLines, text, today, zone);
  record->StartTime = start;
  const char *endLine = lines.clearEndLine != nullptr ? lines.clearEndLine
                                                      : LineStartOf(end, text);
  record->Duration =
      DurationOf(start, GetDateTimeOnLine(end, endLine, today, zone));
  record->Direction =
      kind == SessionKind::kIncoming ? kIncomingDirection : kOutgoingDirection;
  CopyRemote(lines.remoteWord, record->Remote);
  record->EndFirstNumber = ReadNumber(end);
  record->EndSecondNumber = NumberAfterSlash(end, lines.endLineEnd);
}

}  // namespace

const char *FindSessionStart(const char *position, SessionKind *kind,
                             const char *giveUpAt) {
  const Start start = FindStart(position, giveUpAt);
  *kind = start.answer != nullptr ? start.kind : SessionKind::kNone;
  return start.answer;
}

const char *FindMessageLine(const char *position, const char *text,
                            const char *limit) {
  const std::size_t length = std::strlen(text);
  for (const char *lf = FindLineFeed(position, limit); lf != nullptr;) {
    const char *line = lf + 1;
    lf = FindLineFeed(line, limit);
    const char *message =
        MessageColumn(line, ClearAfterSearch(line, lf, limit));
    if (message != nullptr && StartsWith(message, text)) {
      return message + length;
    }
  }
  return nullptr;
}

const char *FindSession(const char *text, SessionRecord *record) {
  const Start first = FindStart(text, nullptr);
  if (first.answer == nullptr) return nullptr;
  Start start = first;
  SessionLines lines;
  for (;;) {
    lines = ScanSessionLines(start.answer, AnswerLineEnd(start));
    // No end line after this start: neither it nor a later one completes.
    if (lines.end == nullptr) return nullptr;
    if (lines.nextFrom == nullptr) break;
    // The session counts when its end marker comes before the next start's
    // answer; the next start is looked for only that far. Otherwise it is
    // skipped, and the next one tried.
    const Start next = FindStart(lines.nextFrom, lines.end);
    if (next.answer == nullptr || next.answer > lines.end) break;
    start = next;
  }
  // Only the first start's search ran to the terminator, as LinesOfAnswer
  // needs; a later one's answer is placed by the walks back.
  const AnswerLines answerLines =
      start.answer == first.answer ? LinesOfAnswer(first, text) : AnswerLines();
  FillRecord(text, start.answer, start.kind, answerLines, lines, record);
  return lines.end;
}

}  // namespace kyv
