// Times as a clock on the wall shows them: in UTC, or on the log's own
// clock (each start as its line stamps it, with the offset the library
// applied to that stamp). The reports group and filter sessions by these
// readings.
#ifndef KYV_TOOLS_LISTER_COMMON_WALL_CLOCK_H
#define KYV_TOOLS_LISTER_COMMON_WALL_CLOCK_H

#include <cstdint>
#include <string>

#include "lister/common/calendar.h"
#include "lister/common/session.h"

namespace kyv_lister {

enum class TimeZone { kUtc, kLocal };

// The reading of a session's start: its UTC time, or on the log's clock
// start + offset. REQUIRES: session.has_start.
WallSeconds StartReading(const Session &session, TimeZone zone);

// ISO 8601 to the second of a reading on the zone's clock:
// "2026-01-08T08:00:02Z" in UTC, with the offset east of UTC on the log's
// clock: "2026-01-08T09:00:02+01:00".
std::string FormatWall(WallSeconds wall, int32_t offset, TimeZone zone);

// A session's start as the listing writes it. REQUIRES: session.has_start.
std::string FormatStart(const Session &session, TimeZone zone);

}  // namespace kyv_lister

#endif
