// Sessions found in a block of log text.
//
// A session as the mail program writes it (lines end with CR LF):
//
//   14.03 10:15:02 Dial: 555-0100 |
//   CONNECT 300/ARQ
//   14.03 10:15:20 Remote info
//   14.03 10:15:20 NODE1 some text
//   14.03 10:17:45 End EMSI session: 120/34
//
// or, answered on the start line itself:
//
//   14.03 11:00:00 Incoming call: CONNECT 600
//
// Every function here reads a NUL-terminated text and never reads past its
// terminator nor before the start of the text it was given.
#ifndef KYV_LOGREADING_SESSIONS_H
#define KYV_LOGREADING_SESSIONS_H

#include "Kyv_Quenrix.h"

namespace kyv {

enum class SessionKind { kNone, kIncoming, kOutgoing };

// The next session start from position on: a line whose message begins with
// "Incoming call: " or "Dial: " and that is answered by "CONNECT ", on the
// same line or at the start of the next one after a CR. Returns the position
// just after "CONNECT " and sets *kind, or returns null and sets *kind to
// kNone.
// The first test is made at position itself, also in the middle of a line,
// and accepts "Incoming call:" without its blank.
// When giveUpAt is given, the search may stop and return null once every
// answer it could still find lies beyond giveUpAt.
// REQUIRES: position and giveUpAt (when given) lie in the same text, at or
// before its terminator.
const char *FindSessionStart(const char *position, SessionKind *kind,
                             const char *giveUpAt = nullptr);

// The first line after a line feed at or after position whose message begins
// with text: returns the position just after text on that line, or null.
// With limit given, only line feeds before limit count; the line found may
// reach beyond limit.
// REQUIRES: position and limit (when given) lie in the same text, at or
// before its terminator.
const char *FindMessageLine(const char *position, const char *text,
                            const char *limit = nullptr);

// The first complete session in text: fills record and returns the position
// just after "End EMSI session:" on its end line, or returns null and leaves
// record untouched. Bytes 117 to 119 of the record are never written.
// REQUIRES: text is NUL-terminated; record does not overlap text.
const char *FindSession(const char *text, SessionRecord *record);

}  // namespace kyv

#endif
