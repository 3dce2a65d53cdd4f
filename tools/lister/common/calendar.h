// Date maths on the proleptic Gregorian calendar, and the ISO 8601 text of a
// reading: the one place where days, weeks and months are counted.
#ifndef KYV_TOOLS_LISTER_COMMON_CALENDAR_H
#define KYV_TOOLS_LISTER_COMMON_CALENDAR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kyv_lister {

inline constexpr int64_t kSecondsPerDay = 86400;

// A wall-clock reading counted in seconds since 1970-01-01 00:00:00 of the
// same clock: the time itself in UTC, the time plus the zone's offset east
// of UTC in local time. Readings compare and split into days like UTC times.
using WallSeconds = int64_t;

struct Date {
  int64_t year;
  unsigned month;
  unsigned day;
};

// Division and remainder rounded down, for times before 1970. Inline: the
// reports split every session's start.
// REQUIRES: b > 0.
inline int64_t FloorDivide(int64_t a, int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}
inline int64_t FloorModulo(int64_t a, int64_t b) {
  return a - FloorDivide(a, b) * b;
}

// Days since 1970-01-01 of a date. REQUIRES: month 1 to 12.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

// The date of a count of days since 1970-01-01.
Date DateOfDay(int64_t days);

bool IsLeapYear(int64_t year);

// The number of days in a month, February of leap years included.
// REQUIRES: month 1 to 12.
unsigned DaysInMonth(int64_t year, unsigned month);

// The day count and the second of the day of a reading.
inline int64_t DayOf(WallSeconds wall) {
  return FloorDivide(wall, kSecondsPerDay);
}
inline int64_t SecondOfDay(WallSeconds wall) {
  return FloorModulo(wall, kSecondsPerDay);
}

// The ISO week of a day as year * 100 + week: the week belongs to the year
// of its Thursday.
int64_t IsoWeekKey(int64_t day);

// A reading as ISO 8601 to the second, without a zone:
// "2026-01-08T08:00:02".
std::string FormatReading(WallSeconds wall);

// The same into text, with a terminator; returns its length (19 for the
// years 0 to 9999). A history's import writes one per session.
inline constexpr std::size_t kReadingSize = 48;
std::size_t WriteReading(WallSeconds wall, char (&text)[kReadingSize]);

// Reads "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" as a reading. A day alone
// stands for its first second, or with end_of_day for its last. False for
// any other text or an impossible date or time.
bool ParseReading(std::string_view text, bool end_of_day, WallSeconds *wall);

// A bound named from now ("yesterday", "-3d", "last-month"): a cron job's
// words, read on the listing's clock when the run starts.
enum class RelativeDate : uint8_t {
  kNone,
  kToday,
  kYesterday,
  kHoursBack,  // -Nh, -Nd, -Nw, -Nm: now, N of them earlier
  kDaysBack,
  kWeeksBack,
  kMonthsBack,
  kThisWeek,  // ISO weeks, from Monday
  kLastWeek,
  kThisMonth,
  kLastMonth,
  kThisYear,
  kLastYear,
};

// A bound of a range of starts: a reading on the listing's clock, or a
// moment when the text names its zone.
struct DateBound {
  int64_t seconds = 0;   // a reading, or seconds since 1970 UTC (instant)
  bool instant = false;  // the text ended in "Z" or an offset
  // Named from now: seconds is 0 until ResolveDateBound.
  RelativeDate relative = RelativeDate::kNone;
  int64_t count = 0;           // the N of -Nh, -Nd, -Nw, -Nm
  bool end_of_period = false;  // a period stands for its last second
};

// Reads "YYYY-MM", "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS";
// the last two may end in "Z" or an offset east of UTC ("+01:00",
// "-05:00"), as the listing writes its times. The month, day or minute
// stands for its first second, or with end_of_period for its last. False for
// any other text or an impossible date, time or offset.
// Also reads the words named from now: "today", "yesterday", "-Nh",
// "-Nd", "-Nw", "-Nm" (N from 0 to 9999), "this-week", "last-week",
// "this-month", "last-month", "this-year", "last-year"; they are resolved
// later (ResolveDateBound).
bool ParseDateBound(std::string_view text, bool end_of_period,
                    DateBound *bound);

// A bound named from now as the reading it stands for, now being the
// reading of the run's start on the listing's clock: a day or a period
// from its first second, or with end_of_period to its last; -Nh and the
// like the reading that many hours, days, weeks or months (to the same day,
// or the month's last) earlier. A bound not named from now is left as it
// is.
void ResolveDateBound(WallSeconds now, DateBound *bound);

}  // namespace kyv_lister

#endif
