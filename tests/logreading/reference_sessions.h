// The session rules written out step by step, without any tuning: the
// reference that the library's GetItem is compared with, record by record
// and position by position. Each scan reads one character at a time and
// stops at the terminator.
#ifndef KYV_TESTS_LOGREADING_REFERENCE_SESSIONS_H
#define KYV_TESTS_LOGREADING_REFERENCE_SESSIONS_H

#include <cstddef>

#include "Kyv_Quenrix.h"
#include "logreading/today.h"
#include "logreading/zone.h"

namespace kyv_reference {

enum class SessionKind { kNone, kIncoming, kOutgoing };

// StartsWith at the given offset from p, false when the text ends before
// that offset is reached.
bool StartsWithAt(const char *p, std::size_t offset, const char *prefix);

// The next session start from position on: the position just after
// "CONNECT " and its kind, or null and kNone. The first test is made at
// position itself and accepts "Incoming call:" without its blank; every
// later one is made on a line after a line feed. A dial line without "|" is
// dropped, and the search goes on at the next line as at its beginning.
const char *FindSessionStart(const char *position, SessionKind *kind);

// The position just after text on the first line, after a line feed at or
// after position and before limit (none when null), whose message begins
// with text; or null.
const char *FindMessageLine(const char *position, const char *text,
                            const char *limit = nullptr);

// GetItem with today's date and the zone given.
// REQUIRES: text is NUL-terminated.
const char *GetItem(const char *text, SessionRecord *record, kyv::Today today,
                    const kyv::ZoneState &zone);

}  // namespace kyv_reference

#endif
