// Times as a clock on the wall shows them: in UTC, or in the machine's local
// zone (the C library's, from TZ or the system). The reports group and
// filter sessions by these readings.
#ifndef KYV_TOOLS_LISTER_WALL_CLOCK_H
#define KYV_TOOLS_LISTER_WALL_CLOCK_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "Kyv_Quenrix.h"

namespace kyv_lister {

enum class TimeZone { kUtc, kLocal };

inline constexpr int64_t kSecondsPerDay = 86400;

// A wall-clock reading counted in seconds since 1970-01-01 00:00:00 of the
// same clock: the time itself in UTC, the time plus the zone's offset east
// of UTC in local time. Readings compare and split into days like UTC times.
using WallSeconds = int64_t;

// Days since 1970-01-01 of a proleptic Gregorian date.
// REQUIRES: month 1 to 12.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

// The number of days in a month, February of leap years included.
unsigned DaysInMonth(int64_t year, unsigned month);

// The reading of time on the zone's clock. A local time that the C library
// cannot convert is read in UTC.
WallSeconds ReadClock(LogTime time, TimeZone zone);

// The day count and the second of the day of a reading.
int64_t DayOf(WallSeconds wall);
int64_t SecondOfDay(WallSeconds wall);

// A reading as ISO 8601 to the second, without a zone:
// "2026-01-08T08:00:02".
std::string FormatReading(WallSeconds wall);

// The same into text, with a terminator; returns its length (19 for the
// years 0 to 9999). A history's import writes one per session.
inline constexpr std::size_t kReadingSize = 48;
std::size_t WriteReading(WallSeconds wall, char (&text)[kReadingSize]);

// ISO 8601 to the second: "2026-01-08T08:00:02Z" in UTC, with the offset
// in local time: "2026-01-08T09:00:02+01:00".
std::string FormatTime(LogTime time, TimeZone zone);

// The C library's local time of a UTC time; false when it cannot convert it.
bool LocalTimeFields(int64_t time, std::tm *fields);

}  // namespace kyv_lister

#endif
