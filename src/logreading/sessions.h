// Sessions found in a block of log text.
#ifndef KYV_LOGREADING_SESSIONS_H
#define KYV_LOGREADING_SESSIONS_H

#include "Kyv_Quenrix.h"

namespace kyv {

// The first complete session in text: fills record and returns the position
// just after "End EMSI session:" on its end line, or returns null and leaves
// record untouched.
const char *FindSession(const char *text, SessionRecord *record);

}  // namespace kyv

#endif
