#include "logreading/timestamps.h"

#include <cstddef>
#include <cstring>

#include "logreading/clock_platform.h"
#include "logreading/loaded_zone.h"
#include "logreading/log_line.h"
#include "logreading/word_width.h"

namespace kyv {
namespace {

constexpr int32_t kMonthsPerYear = 12;
// Days before each month of a common year (the running sum of the month
// lengths 31, 28, 31, ...), and the year's length last.
constexpr int32_t kDaysBeforeMonth[kMonthsPerYear + 1] = {
    0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kJanuary = 1;
constexpr int32_t kFebruary = 2;
constexpr int32_t kApril = 4;
constexpr int32_t kMay = 5;
constexpr int32_t kSeptember = 9;
constexpr int32_t kOctober = 10;
constexpr int32_t kDecember = 12;
constexpr int32_t kLeapCycle = 4;  // every fourth year, no century exception

constexpr int32_t kEpochYear = 1970;
constexpr int32_t kDaysPerCommonYear = 365;
constexpr int64_t kDaysPerWeek = 7;
constexpr int64_t kEpochWeekday = 4;  // 1970-01-01 was a Thursday; Sunday is 0

// The April switch moved from the last to the first Sunday in 1987.
constexpr int32_t kLastYearOfLateApril = 1986;
// Latest possible switch days, as days of a common year counted from 0.
constexpr int32_t kApril7 = kDaysBeforeMonth[kApril - 1] + 6;
constexpr int32_t kApril30 = kDaysBeforeMonth[kApril - 1] + 29;
constexpr int32_t kOctober31 = kDaysBeforeMonth[kOctober - 1] + 30;
// On a switch day the clocks change at 02:00 local time.
constexpr uint8_t kSwitchHour = 2;

constexpr uint32_t kHoursPerDay = 24;

// Where the fields stand in "14.03 10:15:02 ".
constexpr std::size_t kDayColumn = 0;
constexpr std::size_t kMonthColumn = 3;
constexpr std::size_t kHourColumn = 6;
constexpr std::size_t kMinuteColumn = 9;
constexpr std::size_t kSecondColumn = 12;

bool IsLeapYear(int32_t year) { return year % kLeapCycle == 0; }

int64_t FloorDivide(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to 1 January of year, negative before 1970. Exact in
// 64 bits for any year.
int64_t DaysBeforeYear(int32_t year) {
  const int64_t years = int64_t{year} - kEpochYear;
  // The leap years from 1970 up to the year before: 1972, 1976, ...
  return years * kDaysPerCommonYear + FloorDivide(years + 1, kLeapCycle);
}

// A day of a common year after February, moved to its place in year.
int32_t InYear(int32_t year, int32_t common_day) {
  return IsLeapYear(year) ? common_day + 1 : common_day;
}

// The day of the year, from 0. Months below 1 count from January, months
// from 13 on from the end of December: the table is never left.
int32_t DayOfYear(int32_t year, int8_t month, int8_t day) {
  int32_t months_before = int32_t{month} - 1;
  if (months_before < 0) months_before = 0;
  if (months_before > kMonthsPerYear) months_before = kMonthsPerYear;
  int32_t days = kDaysBeforeMonth[months_before] + day - 1;
  if (month > kFebruary && IsLeapYear(year)) ++days;
  return days;
}

// The month (1 to 12) that a day of the year falls in, or 0 for a day before
// 1 January or after 31 December, which the table does not hold.
int32_t MonthOfDay(int32_t year, int32_t year_day) {
  int32_t common_day = year_day;
  if (IsLeapYear(year) && common_day >= kDaysBeforeMonth[kFebruary]) {
    --common_day;  // 29 February looks up as 28 February, 1 March as 1 March
  }
  if (common_day < 0 || common_day >= kDaysBeforeMonth[kMonthsPerYear])
    return 0;
  int32_t month = 1;
  while (common_day >= kDaysBeforeMonth[month]) ++month;
  return month;
}

// The day of the year of the last Sunday on or before the day limit.
int32_t LastSundayOnOrBefore(int32_t year, int32_t limit) {
  const int64_t day_number = DaysBeforeYear(year) + limit;
  const int64_t weekday =
      day_number + kEpochWeekday -
      FloorDivide(day_number + kEpochWeekday, kDaysPerWeek) * kDaysPerWeek;
  return limit - static_cast<int32_t>(weekday);
}

// The fixed rule for a day. A day outside the year's table is never daylight
// time, as its neighbours, December and January, are not.
Daylight DaylightOn(int32_t year, int32_t year_day) {
  const int32_t month = MonthOfDay(year, year_day);
  if (month == kApril) {
    const int32_t limit = year > kLastYearOfLateApril ? kApril7 : kApril30;
    const int32_t switch_day = LastSundayOnOrBefore(year, InYear(year, limit));
    if (year_day == switch_day) return Daylight::kFromSwitchHour;
    return year_day > switch_day ? Daylight::kAllDay : Daylight::kNever;
  }
  if (month == kOctober) {
    const int32_t switch_day =
        LastSundayOnOrBefore(year, InYear(year, kOctober31));
    if (year_day == switch_day) return Daylight::kUntilSwitchHour;
    return year_day < switch_day ? Daylight::kAllDay : Daylight::kNever;
  }
  return month >= kMay && month <= kSeptember ? Daylight::kAllDay
                                              : Daylight::kNever;
}

bool IsDaylightHour(Daylight daylight, uint8_t hour) {
  switch (daylight) {
    case Daylight::kNever:
      return false;
    case Daylight::kAllDay:
      return true;
    case Daylight::kFromSwitchHour:
      return hour >= kSwitchHour;
    case Daylight::kUntilSwitchHour:
      return hour < kSwitchHour;
  }
  return false;
}

// DaysBeforeYear's low 32 bits, all that a time in unsigned 32 bits takes
// of it: a multiplication that may wrap and a shift (a division by four
// rounded down) in place of the 64-bit arithmetic, which a 32-bit build
// makes into many instructions.
uint32_t DaysBeforeYearWrapped(int32_t year) {
  static_assert(kLeapCycle == 4, "a shift by two divides by it");
  const auto years = static_cast<uint32_t>(year) - uint32_t{kEpochYear};
  // The leap years from 1970 up to the year before: (year - 1969) / 4.
  const auto leap_years =
      static_cast<uint32_t>((int64_t{year} - (kEpochYear - 1)) >> 2);
  return years * uint32_t{kDaysPerCommonYear} + leap_years;
}

DayStart StartOfDay(int32_t year, int8_t month, int8_t day,
                    const ZoneState &zone) {
  const int32_t year_day = DayOfYear(year, month, day);
  // All in unsigned 32 bits, so that a sum beyond 2038 wraps as it should.
  DayStart start;
  start.seconds =
      static_cast<uint32_t>(zone.zone_offset) +
      DaysBeforeYearWrapped(year) * kSecondsPerDay +
      static_cast<uint32_t>(year_day) * kHoursPerDay * kSecondsPerHour;
  if (zone.daylight_flag) start.daylight = DaylightOn(year, year_day);
  return start;
}

LogTime AtTimeOfDay(const DayStart &start, uint8_t hour, uint8_t minute,
                    uint8_t second) {
  uint32_t hours = hour;
  if (IsDaylightHour(start.daylight, hour)) --hours;  // wraps below 00:00
  return static_cast<LogTime>(start.seconds + hours * kSecondsPerHour +
                              uint32_t{minute} * kSecondsPerMinute +
                              uint32_t{second});
}

// A field of the stamp at s, read as ReadNumber reads it. Two digits are the
// common case, and the separator after every field ends the number there;
// any other field is left to ReadNumber.
// REQUIRES: a stamp begins at s (IsLineStamp), so the field and the
// separator after it lie before the terminator.
int32_t StampField(const char *s, std::size_t column) {
  const char *field = s + column;
  if (IsDigit(field[0]) && IsDigit(field[1])) {
    return (field[0] - '0') * 10 + (field[1] - '0');
  }
  return ReadNumber(field);
}

// The year of a stamp's month: a later month than today's was last year's;
// this month stays this year even for a day after today.
int32_t YearOfMonth(int8_t month, Today today) {
  return month > today.month ? today.year - 1 : today.year;
}

// A stamp's month, as a signed 8-bit value.
int8_t StampMonth(const char *s) {
  return static_cast<int8_t>(StampField(s, kMonthColumn));
}

// The time of the stamp at s in year: day and month as signed 8-bit values,
// the time fields as unsigned 8-bit values.
LogTime StampTimeIn(const char *s, int32_t year, const ZoneState &zone) {
  const auto day = static_cast<int8_t>(StampField(s, kDayColumn));
  const DayStart start = StartOfDay(year, StampMonth(s), day, zone);
  return AtTimeOfDay(start, static_cast<uint8_t>(StampField(s, kHourColumn)),
                     static_cast<uint8_t>(StampField(s, kMinuteColumn)),
                     static_cast<uint8_t>(StampField(s, kSecondColumn)));
}

// The time of the stamp at s, its year inferred from today.
LogTime StampTime(const char *s, Today today, const ZoneState &zone) {
  return StampTimeIn(s, YearOfMonth(StampMonth(s), today), zone);
}

// The word at a stamp holds its day and month ("14.03 10"), the word six
// characters on its time ("10:15:02"); these are the bytes of their digits,
// and of the date's characters.
constexpr uint64_t kDateDigits = 0x000000FFFF00FFFFu;  // bytes 0, 1, 3 and 4
constexpr uint64_t kTimeDigits = 0xFFFF00FFFF00FFFFu;  // bytes 0, 1, 3, 4, 6, 7
constexpr uint64_t kDateCharacters = 0x000000FFFFFFFFFFu;  // bytes 0 to 4
constexpr std::size_t kTimeWord = kHourColumn;

// The marks of "14.03 10" and of "10:15:02" stand at the same bytes of
// those words; their values are "." and the blank, and the two ":".
constexpr uint64_t kMarks = 0x0000FF0000FF0000u;           // bytes 2 and 5
constexpr uint64_t kDateMarkValues = 0x00002000002E0000u;  // ".", " "
constexpr uint64_t kTimeMarkValues = 0x00003A00003A0000u;  // ":", ":"

// Whether every field of a stamp is two digits, from its words' digit
// values.
bool AllTwoDigits(uint64_t date, uint64_t time) {
  return ((NonDigits(date) & kDateDigits) | (NonDigits(time) & kTimeDigits)) ==
         0;
}

// A whole stamp, a character at a time: "0" stands for any digit.
constexpr char kWholeStamp[] = "00.00 00:00:00 ";
static_assert(sizeof kWholeStamp - 1 == kStampLength);

bool IsWholeStamp(const char *line) {
  bool whole = true;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    whole &=
        kWholeStamp[i] == '0' ? IsDigit(line[i]) : line[i] == kWholeStamp[i];
  }
  return whole;
}

// Whether every field of the stamp at s is two digits, a character at a
// time.
// REQUIRES: a stamp begins at s (IsLineStamp).
bool AllTwoDigitChars(const char *s) {
  bool digits = true;
  for (const std::size_t column :
       {kDayColumn, kMonthColumn, kHourColumn, kMinuteColumn, kSecondColumn}) {
    digits &= IsDigit(s[column]);
    digits &= IsDigit(s[column + 1]);
  }
  return digits;
}

// The two-digit field at p.
// REQUIRES: both characters are digits.
uint8_t TwoDigitsAt(const char *p) {
  return static_cast<uint8_t>((p[0] - '0') * 10 + (p[1] - '0'));
}

// A two-digit field from DigitPairs: the pair that begins at byte.
uint8_t PairAt(uint64_t pairs, std::size_t byte) {
  return static_cast<uint8_t>(pairs >> (8 * byte));
}

// FindStampedLine for a caller that knows no start of text: the walk back
// relies on the line feed that the caller promises.
const char *FindStampedLineUnbounded(const char *position) {
  if (IsLineStamp(position)) return position;
  const char *p = position;
  while (*p != '\n') --p;
  return IsLineStamp(p + 1) ? p + 1 : nullptr;
}

}  // namespace

const char *LineStartOf(const char *position, const char *text_start) {
  const char *p = position;
  while (p != text_start && *p != '\n') --p;
  return *p == '\n' ? p + 1 : text_start;
}

const char *FindStampedLine(const char *position, const char *text_start) {
  if (IsLineStamp(position)) return position;
  const char *line_start = LineStartOf(position, text_start);
  return IsLineStamp(line_start) ? line_start : nullptr;
}

LogTime ToLogTime(int32_t year, int8_t month, int8_t day, uint8_t hour,
                  uint8_t minute, uint8_t second, const ZoneState &zone) {
  return AtTimeOfDay(StartOfDay(year, month, day, zone), hour, minute, second);
}

LogTime GetDateTime(const char *position, const char *text_start, Today today,
                    const ZoneState &zone) {
  const char *stamp = FindStampedLine(position, text_start);
  return stamp != nullptr ? StampTime(stamp, today, zone) : 0;
}

const char *StampOnLine(const char *position, const char *line_start) {
  return IsLineStamp(position)     ? position
         : IsLineStamp(line_start) ? line_start
                                   : nullptr;
}

LogTime SessionStamps::TimeOf(const char *stamp) {
  if (stamp == nullptr) return 0;
  if (!kWordAtATime) {
    return AllTwoDigitChars(stamp)
               ? TimeOfTwoDigitChars(stamp)
               : StampTimeIn(stamp, YearOf(StampMonth(stamp)), zone_);
  }
  const uint64_t date = DigitValues(LoadWord(stamp + kDayColumn));
  const uint64_t time = DigitValues(LoadWord(stamp + kTimeWord));
  if (!AllTwoDigits(date, time)) {
    // Not all fields are two digits.
    return StampTimeIn(stamp, YearOf(StampMonth(stamp)), zone_);
  }
  return TimeOfDigits(date, time);
}

LogTime SessionStamps::TimeOfWholeStamp(const char *line) {
  if (!kWordAtATime) return IsWholeStamp(line) ? TimeOfTwoDigitChars(line) : 0;
  const uint64_t date_word = LoadWord(line + kDayColumn);
  const uint64_t time_word = LoadWord(line + kTimeWord);
  const uint64_t date = DigitValues(date_word);
  const uint64_t time = DigitValues(time_word);
  // Every test is made, without a branch between them.
  const bool whole = AllTwoDigits(date, time) &
                     ((date_word & kMarks) == kDateMarkValues) &
                     ((time_word & kMarks) == kTimeMarkValues) &
                     (line[kStampLength - 1] == ' ');
  return whole ? TimeOfDigits(date, time) : 0;
}

int32_t SessionStamps::YearOf(int8_t month) {
  int32_t year = YearOfMonth(month, today_);
  // A session from December into January: its end is in the next year,
  // whatever month today is.
  if (has_year_ && last_month_ == kDecember && month == kJanuary) {
    year = last_year_ + 1;
  }
  has_year_ = true;
  last_month_ = month;
  last_year_ = year;
  return year;
}

LogTime SessionStamps::TimeOfDigits(uint64_t date, uint64_t time) {
  // The same date characters give the same day.
  if (!has_day_ || (date & kDateCharacters) != date_) {
    const uint64_t pairs = DigitPairs(date & kDateDigits);
    const auto month = static_cast<int8_t>(PairAt(pairs, kMonthColumn));
    day_ = StartOfDay(YearOf(month), month,
                      static_cast<int8_t>(PairAt(pairs, kDayColumn)), zone_);
    date_ = date & kDateCharacters;
    has_day_ = true;
  }
  const uint64_t pairs = DigitPairs(time & kTimeDigits);
  return AtTimeOfDay(day_, PairAt(pairs, kHourColumn - kTimeWord),
                     PairAt(pairs, kMinuteColumn - kTimeWord),
                     PairAt(pairs, kSecondColumn - kTimeWord));
}

LogTime SessionStamps::TimeOfTwoDigitChars(const char *stamp) {
  // The five characters of the date, as one value to compare.
  uint32_t first_four;
  std::memcpy(&first_four, stamp, sizeof first_four);
  const uint64_t date =
      uint64_t{first_four} |
      uint64_t{static_cast<unsigned char>(stamp[kMonthColumn + 1])} << 32;
  if (!has_day_ || date != date_) {
    const auto month = static_cast<int8_t>(TwoDigitsAt(stamp + kMonthColumn));
    day_ =
        StartOfDay(YearOf(month), month,
                   static_cast<int8_t>(TwoDigitsAt(stamp + kDayColumn)), zone_);
    date_ = date;
    has_day_ = true;
  }
  return AtTimeOfDay(day_, TwoDigitsAt(stamp + kHourColumn),
                     TwoDigitsAt(stamp + kMinuteColumn),
                     TwoDigitsAt(stamp + kSecondColumn));
}

LogTime GetDateTimeUnbounded(const char *position) {
  const char *stamp = FindStampedLineUnbounded(position);
  return stamp != nullptr ? StampTime(stamp, ReadToday(), LoadedZone()) : 0;
}

}  // namespace kyv
