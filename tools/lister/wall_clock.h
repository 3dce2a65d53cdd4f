// Times as a clock on the wall shows them: in UTC, or in the machine's local
// zone (the C library's, from TZ or the system). The reports group and
// filter sessions by these readings.
#ifndef KYV_TOOLS_LISTER_WALL_CLOCK_H
#define KYV_TOOLS_LISTER_WALL_CLOCK_H

#include <cstdint>
#include <ctime>
#include <string>

#include "lister/calendar.h"
#include "lister/session.h"

namespace kyv_lister {

enum class TimeZone { kUtc, kLocal };

// The reading of a UTC time on the zone's clock. A local time that the C
// library cannot convert is read in UTC.
WallSeconds ReadingOf(int64_t time, TimeZone zone);

// The reading of a session's start. REQUIRES: session.has_start.
WallSeconds StartReading(const Session &session, TimeZone zone);

// ISO 8601 to the second: "2026-01-08T08:00:02Z" in UTC, with the offset
// in local time: "2026-01-08T09:00:02+01:00".
std::string FormatTime(int64_t time, TimeZone zone);

// The C library's local time of a UTC time; false when it cannot convert it.
bool LocalTimeFields(int64_t time, std::tm *fields);

}  // namespace kyv_lister

#endif
