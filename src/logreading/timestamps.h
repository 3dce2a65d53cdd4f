// Line stamps turned into LogTime: the zone fixed at load, the year inferred
// from today, a fixed daylight rule.
#ifndef KYV_LOGREADING_TIMESTAMPS_H
#define KYV_LOGREADING_TIMESTAMPS_H

#include "Kyv_Quenrix.h"

namespace kyv {

// Fixes the zone state from "TZ" or the operating system. Called once at load.
void SetUpZone();

// The time of the stamped line holding position, or 0.
// REQUIRES: textStart <= position, both in the same text.
LogTime GetDateTime(const char *position, const char *textStart);

// As above for a caller that knows no start of text.
// REQUIRES: position is the first character of a stamped line, or a line feed
// stands at or before it in the same text.
LogTime GetDateTimeUnbounded(const char *position);

}  // namespace kyv

#endif
