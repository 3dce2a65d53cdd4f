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
#ifndef KYV_LOGREADING_FIND_SESSION_H
#define KYV_LOGREADING_FIND_SESSION_H

#include "Kyv_Quenrix.h"

namespace kyv {

// The first complete session in text, found with the line scans chosen at
// load (scan_variants.h): fills record and returns the position
// just after "End EMSI session:" on its end line, or returns null and leaves
// record untouched. Bytes 117 to 119 of the record are never written. Reads
// nothing past the terminator nor before text.
// REQUIRES: text is NUL-terminated; record does not overlap text.
const char *FindSession(const char *text, SessionRecord *record);

}  // namespace kyv

#endif
