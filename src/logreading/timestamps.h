// Line stamps turned into LogTime: the zone fixed at load, the year inferred
// from today, a fixed daylight rule.
//
// A stamp carries day, month and time but no year:
//
//   14.03 10:15:02 Dial: 555-0100 |
//
// A month later than today's belongs to last year. Local time becomes UTC
// through the zone state (zone.h); when its daylight_flag is set, one hour is
// taken off from 02:00 on the first Sunday of April (the last Sunday of April
// up to 1986) until 02:00 on the last Sunday of October, whatever the
// system's own daylight dates are. Every year divisible by 4 is a leap year.
#ifndef KYV_LOGREADING_TIMESTAMPS_H
#define KYV_LOGREADING_TIMESTAMPS_H

#include <cstdint>

#include "Kyv_Quenrix.h"
#include "logreading/today.h"
#include "logreading/zone.h"

namespace kyv {

// As above for a caller that knows no start of text.
// REQUIRES: position is the first character of a stamped line, or a line feed
// stands at or before it in the same text.
LogTime GetDateTimeUnbounded(const char *position);

// The first character of the stamped line that holds position, or null. Only
// that one line is tried; a line feed at position (or at text_start) ends the
// walk back, so the line tried is the one after it. Never reads before
// text_start.
// REQUIRES: text_start <= position, both in the same text.
const char *FindStampedLine(const char *position, const char *text_start);

// The first character of the line that holds position, as FindStampedLine
// finds it: the walk back includes position itself, so a line feed at
// position gives the line after it; text_start when no line feed comes first.
// REQUIRES: text_start <= position, both in the same text.
const char *LineStartOf(const char *position, const char *text_start);

// Seconds since 1970 of a local date and time in year, through zone. Fields
// outside the calendar simply add up (day 45, hour 30). Months below 1 add no
// month lengths; months from 13 on add all twelve. A day of the year before 1
// January or after 31 December is never daylight time. The sum wraps in 32
// bits.
LogTime ToLogTime(int32_t year, int8_t month, int8_t day, uint8_t hour,
                  uint8_t minute, uint8_t second, const ZoneState &zone);

// GetDateTime with today's date and the zone given, for a caller (or a test)
// that must not depend on the clock or the state fixed at load.
// REQUIRES: text_start <= position, both in the same text.
LogTime GetDateTime(const char *position, const char *text_start, Today today,
                    const ZoneState &zone);

// The stamp that GetDateTime reads for position: position itself when a
// stamp begins there, else the one at line_start, else null.
// REQUIRES: line_start is LineStartOf(position, text_start) for the start of
// the text that holds position.
const char *StampOnLine(const char *position, const char *line_start);

// How the fixed rule treats the hours of one day.
enum class Daylight : uint8_t {
  kNever,
  kAllDay,
  kFromSwitchHour,   // the April switch day
  kUntilSwitchHour,  // the October switch day
};

// The moment of a day's 00:00 local time (wrapped in 32 bits), and how the
// fixed rule treats its hours.
struct DayStart {
  uint32_t seconds = 0;
  Daylight daylight = Daylight::kNever;
};

// The times of a session's stamps read with one today and zone, as
// StampOnLine finds them: its start, then its end. Each year is inferred
// from today, except that a stamp of January read after one of December is
// in the year after that one's, so that a session over New Year's midnight
// lasts as long as it did whatever month today is. A stamp of two-digit
// fields with the same day and month as the one read before it costs only
// its time of day.
class SessionStamps {
 public:
  SessionStamps(Today today, const ZoneState &zone)
      : today_(today), zone_(zone) {}

  // The time of the stamp at stamp (a stamp begins there), or 0 for null.
  LogTime TimeOf(const char *stamp);

  // The time of the stamp at line when it is whole: all its fields two
  // digits and its marks in place, so that it holds no line feed either;
  // else 0.
  // REQUIRES: the 15 characters at line lie before the terminator.
  LogTime TimeOfWholeStamp(const char *line);

 private:
  // The time of a stamp whose fields are all two digits, from its words'
  // digit values (DigitValues of the words at its date and its time).
  LogTime TimeOfDigits(uint64_t date, uint64_t time);
  // The same, a character at a time, for a stamp whose fields are all two
  // digits.
  LogTime TimeOfTwoDigitChars(const char *stamp);
  // The year of a stamp of month, read after the stamps read so far.
  int32_t YearOf(int8_t month);

  Today today_;
  const ZoneState &zone_;
  // The day last read, and its date's characters (their digit values where
  // words are read at a time).
  bool has_day_ = false;
  uint64_t date_ = 0;
  DayStart day_;
  // The month and year of the stamp read last.
  bool has_year_ = false;
  int8_t last_month_ = 0;
  int32_t last_year_ = 0;
};

}  // namespace kyv

#endif
