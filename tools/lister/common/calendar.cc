/*
 * Turns civil dates into day counts and back, and reads and writes the ISO text of readings and
 * range bounds on top of that. DaysFromCivil and DateOfDay are inverses, and the week, month and
 * year arithmetic goes through them. A typed bound takes two steps: ParseDateBound yields either
 * finished seconds or a bound named from now, and ResolveDateBound then gives the latter its
 * seconds. The parsers move a shared cursor through small readers and store their result only once
 * the whole text has passed.
 */
#include "lister/common/calendar.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace kyv_lister {
namespace {

constexpr int64_t kDaysPerWeek = 7;
// 1970-01-01 was a Thursday, day 3 of an ISO week counted from Monday = 0.
constexpr int64_t kEpochWeekday = 3;

// Reads exactly `digits` decimal digits at *p, within end, and moves past
// them.
bool ReadDigits(const char **p, const char *end, int digits, unsigned *value) {
  // The text comes from a string_view with no terminator to stop at, so the length is checked
  // before any byte is read.
  if (end - *p < digits) return false;
  unsigned v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = (*p)[i];
    // Neither *p nor *value has changed at this point, so a failed read leaves both as they were.
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  *p += digits;
  *value = v;
  return true;
}

bool ReadChar(const char **p, const char *end, char expected) {
  if (*p == end || **p != expected) return false;
  ++*p;
  return true;
}

}  // namespace

// Example: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Counted from 0000-03-01, so that the leap day ends a year.
  const int64_t y = month <= 2 ? year - 1 : year;
  // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, so yoe stays within 0 to
  // 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March is 0 and February 11, which puts the month of varying length last.
  const int64_t mp = month > 2 ? month - 3 : month + 9;
  // (153 * mp + 2) / 5 is the number of days before month mp, as five months from March on have
  // 153 days: mp 1 gives 31, mp 2 gives 61.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + doe - 719468;
}

Date DateOfDay(int64_t days) {
  const int64_t z = days + 719468;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460, the leap day that ends the fourth
  // year, gives 1459 / 365 = 3; without the correction it would fall into year 4. The last term
  // does the same for the final day of the 400 years.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DaysFromCivil: doy 30 gives 152 / 153 = 0, March, and doy 31
  // gives 157 / 153 = 1, April.
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // The computed year starts in March, so its January and February belong to the next civil year.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  // Month 0 would index outside the table, so callers that parse text check the month first.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Moves to the Thursday of the day's week and counts whole weeks from 1 January of that Thursday's
// year. Friday 2021-01-01 goes to Thursday 2020-12-31, which is 365 days into 2020: 365 / 7 + 1 is
// 53, and the key is 202053.
int64_t IsoWeekKey(int64_t day) {
  const int64_t thursday =
      day - FloorModulo(day + kEpochWeekday, kDaysPerWeek) + 3;
  const int64_t year = DateOfDay(thursday).year;
  return year * 100 + (thursday - DaysFromCivil(year, 1, 1)) / kDaysPerWeek + 1;
}

std::size_t WriteReading(WallSeconds wall, char (&text)[kReadingSize]) {
  const Date date = DateOfDay(DayOf(wall));
  // SecondOfDay is 0 to 86399 even before 1970, so the cast loses nothing: a wall of -1 is second
  // 86399 of day -1.
  const auto second = unsigned(SecondOfDay(wall));
  // The fixed offsets below hold only for a year of four digits. Other years have at most 12
  // digits and a sign here, which fits kReadingSize, so snprintf's result is the length actually
  // written.
  if (date.year < 0 || date.year > 9999) {
    return std::size_t(std::snprintf(
        text, sizeof text, "%04" PRId64 "-%02u-%02uT%02u:%02u:%02u", date.year,
        date.month, date.day, second / 3600, second / 60 % 60, second % 60));
  }
  // Digits by hand: snprintf would cost as much as the rest of an import.
  const auto put = [&text](std::size_t at, unsigned value, std::size_t digits) {
    // Fills from the right; once value runs out the remaining places get zeros, so 8 in two digits
    // becomes "08".
    for (std::size_t i = digits; i-- > 0; value /= 10) {
      text[at + i] = char('0' + value % 10);
    }
  };
  put(0, unsigned(date.year), 4);
  text[4] = '-';
  put(5, date.month, 2);
  text[7] = '-';
  put(8, date.day, 2);
  text[10] = 'T';
  put(11, second / 3600, 2);
  text[13] = ':';
  put(14, second / 60 % 60, 2);
  text[16] = ':';
  put(17, second % 60, 2);
  text[19] = '\0';
  return 19;
}

bool ParseReading(std::string_view text, bool end_of_day, WallSeconds *wall) {
  const char *p = text.data();
  const char *const end = p + text.size();
  unsigned year = 0, month = 0, day = 0;
  if (!ReadDigits(&p, end, 4, &year) || !ReadChar(&p, end, '-') ||
      !ReadDigits(&p, end, 2, &month) || !ReadChar(&p, end, '-') ||
      !ReadDigits(&p, end, 2, &day)) {
    return false;
  }
  // The order matters: DaysInMonth is reached only with a month from 1 to 12.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  unsigned hour = 0, minute = 0, second = 0;
  if (p == end) {
    // end_of_day applies only to a day alone; a time in the text is taken as written.
    if (end_of_day) {
      hour = 23;
      minute = 59;
      second = 59;
    }
  } else if (!ReadChar(&p, end, 'T') || !ReadDigits(&p, end, 2, &hour) ||
             !ReadChar(&p, end, ':') || !ReadDigits(&p, end, 2, &minute) ||
             !ReadChar(&p, end, ':') || !ReadDigits(&p, end, 2, &second) ||
             p != end || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *wall = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 +
          minute * 60 + second;
  return true;
}

namespace {

// Reads a zone at *p to the end: "Z", or "+HH:MM" / "-HH:MM" east of UTC.
bool ReadZone(const char *p, const char *end, int64_t *east) {
  if (end - p == 1 && *p == 'Z') {
    *east = 0;
    return true;
  }
  // The emptiness test comes first, so that *p is not read at the end of the text.
  if (p == end || (*p != '+' && *p != '-')) return false;
  const bool west = *p == '-';
  ++p;
  unsigned hours = 0, minutes = 0;
  if (!ReadDigits(&p, end, 2, &hours) || !ReadChar(&p, end, ':') ||
      !ReadDigits(&p, end, 2, &minutes) || p != end || hours > 23 ||
      minutes > 59) {
    return false;
  }
  // Widened to int64_t before the sign is applied, since negating the unsigned sum would wrap.
  // "-05:00" gives -18000.
  const int64_t offset = hours * 3600 + minutes * 60;
  *east = west ? -offset : offset;
  return true;
}

}  // namespace

namespace {

// ReadRelativeBound compares these with the whole text, and case counts.
constexpr struct {
  const char *word;
  RelativeDate relative;
} kRelativeWords[] = {
    {"today", RelativeDate::kToday},
    {"yesterday", RelativeDate::kYesterday},
    {"this-week", RelativeDate::kThisWeek},
    {"last-week", RelativeDate::kLastWeek},
    {"this-month", RelativeDate::kThisMonth},
    {"last-month", RelativeDate::kLastMonth},
    {"this-year", RelativeDate::kThisYear},
    {"last-year", RelativeDate::kLastYear},
};

// "-Nh", "-Nd", "-Nw" or "-Nm", N of one to four digits.
bool ReadTimeBack(std::string_view text, DateBound *bound) {
  // A sign, one to four digits and a unit make 3 to 6 characters. This also caps the count at
  // 9999, so the later products with seconds stay far from overflow.
  if (text.size() < 3 || text.size() > 6 || text[0] != '-') return false;
  int64_t count = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    count = count * 10 + (text[i] - '0');
  }
  // The unit m means months; there is no unit for minutes.
  switch (text.back()) {
    case 'h':
      bound->relative = RelativeDate::kHoursBack;
      break;
    case 'd':
      bound->relative = RelativeDate::kDaysBack;
      break;
    case 'w':
      bound->relative = RelativeDate::kWeeksBack;
      break;
    case 'm':
      bound->relative = RelativeDate::kMonthsBack;
      break;
    default:
      return false;
  }
  bound->count = count;
  return true;
}

// A bound named from now, left to resolve.
bool ReadRelativeBound(std::string_view text, bool end_of_period,
                       DateBound *bound) {
  // Built apart from *bound, so that no old field survives in the result and a text that is not
  // relative leaves *bound alone for ParseDateBound to go on.
  DateBound relative;
  relative.end_of_period = end_of_period;
  bool known = ReadTimeBack(text, &relative);
  for (const auto &word : kRelativeWords) {
    if (text == word.word) {
      relative.relative = word.relative;
      known = true;
    }
  }
  if (known) *bound = relative;
  return known;
}

// The first second of a day, a month or a year; with last, its last.
WallSeconds DayBounds(int64_t day, bool last) {
  // The last second is the one before the next day's first: day 0 ends at 86399.
  return (last ? day + 1 : day) * kSecondsPerDay - (last ? 1 : 0);
}
WallSeconds MonthBounds(int64_t year, int64_t month0, bool last) {
  // month0 counts months from January of year, perhaps past December.
  const int64_t months = year * 12 + month0;
  // Rounding down carries into the neighbouring year: year 2026 with month0 -1 makes 24311 months,
  // which is year 2025 and m 12.
  const int64_t y = FloorDivide(months, 12);
  const auto m = unsigned(FloorModulo(months, 12) + 1);
  const int64_t first = DaysFromCivil(y, m, 1);
  return last ? DayBounds(first + DaysInMonth(y, m) - 1, true)
              : DayBounds(first, false);
}
WallSeconds YearBounds(int64_t year, bool last) {
  return last ? DaysFromCivil(year + 1, 1, 1) * kSecondsPerDay - 1
              : DaysFromCivil(year, 1, 1) * kSecondsPerDay;
}

// The same day of the month and time of day, months earlier; the month's
// last day where it is shorter.
WallSeconds MonthsBack(WallSeconds now, int64_t count) {
  const Date date = DateOfDay(DayOf(now));
  const int64_t months = date.year * 12 + (date.month - 1) - count;
  const int64_t year = FloorDivide(months, 12);
  const auto month = unsigned(FloorModulo(months, 12) + 1);
  // 2026-03-31 one month back lands on 2026-02-28; without the limit, day 31 would run on into
  // March.
  const unsigned day = std::min(date.day, DaysInMonth(year, month));
  return DaysFromCivil(year, month, day) * kSecondsPerDay + SecondOfDay(now);
}

}  // namespace

// Storing {seconds, false} at the end puts relative back to kNone, so a second call finds nothing
// to do.
void ResolveDateBound(WallSeconds now, DateBound *bound) {
  const bool last = bound->end_of_period;
  const int64_t today = DayOf(now);
  const Date date = DateOfDay(today);
  const int64_t monday =
      today - FloorModulo(today + kEpochWeekday, kDaysPerWeek);
  int64_t seconds = bound->seconds;
  switch (bound->relative) {
    case RelativeDate::kNone:
      // Returns before the store below, which would clear the instant flag of a bound that names
      // its zone.
      return;
    case RelativeDate::kToday:
      seconds = DayBounds(today, last);
      break;
    case RelativeDate::kYesterday:
      seconds = DayBounds(today - 1, last);
      break;
    case RelativeDate::kHoursBack:
      // The forms that count back from now give one exact second, so end_of_period has no effect
      // on them.
      seconds = now - bound->count * 3600;
      break;
    case RelativeDate::kDaysBack:
      seconds = now - bound->count * kSecondsPerDay;
      break;
    case RelativeDate::kWeeksBack:
      seconds = now - bound->count * kDaysPerWeek * kSecondsPerDay;
      break;
    case RelativeDate::kMonthsBack:
      seconds = MonthsBack(now, bound->count);
      break;
    case RelativeDate::kThisWeek:
      // DayBounds takes a single day, so the end of a week needs its Sunday: monday + 6 here,
      // monday - 1 for last week.
      seconds = DayBounds(last ? monday + 6 : monday, last);
      break;
    case RelativeDate::kLastWeek:
      seconds = DayBounds(last ? monday - 1 : monday - 7, last);
      break;
    case RelativeDate::kThisMonth:
      seconds = MonthBounds(date.year, date.month - 1, last);
      break;
    case RelativeDate::kLastMonth:
      // The month is unsigned, and in January month - 2 would wrap; widened first, it gives -1,
      // which MonthBounds turns into December.
      seconds = MonthBounds(date.year, int64_t(date.month) - 2, last);
      break;
    case RelativeDate::kThisYear:
      seconds = YearBounds(date.year, last);
      break;
    case RelativeDate::kLastYear:
      seconds = YearBounds(date.year - 1, last);
      break;
  }
  *bound = {seconds, false};
}

bool ParseDateBound(std::string_view text, bool end_of_period,
                    DateBound *bound) {
  // Dates start with a digit and the relative forms with a letter or '-', so trying these first
  // cannot take a date.
  if (ReadRelativeBound(text, end_of_period, bound)) return true;
  const char *p = text.data();
  const char *const end = p + text.size();
  unsigned year = 0, month = 0, day = 1;
  if (!ReadDigits(&p, end, 4, &year) || !ReadChar(&p, end, '-') ||
      !ReadDigits(&p, end, 2, &month) || month < 1 || month > 12) {
    return false;
  }
  if (p == end) {
    // A month: from its first day's first second to its last day's last.
    const int64_t first = DaysFromCivil(year, month, 1) * kSecondsPerDay;
    const int64_t days = DaysInMonth(year, month);
    *bound = {end_of_period ? first + days * kSecondsPerDay - 1 : first, false};
    return true;
  }
  if (!ReadChar(&p, end, '-') || !ReadDigits(&p, end, 2, &day) || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  const int64_t midnight = DaysFromCivil(year, month, day) * kSecondsPerDay;
  if (p == end) {
    *bound = {end_of_period ? midnight + kSecondsPerDay - 1 : midnight, false};
    return true;
  }
  unsigned hour = 0, minute = 0, second = 0;
  // A day must be followed by 'T', so a zone right after a day, as in "2026-01-08Z", is refused.
  if (!ReadChar(&p, end, 'T') || !ReadDigits(&p, end, 2, &hour) ||
      !ReadChar(&p, end, ':') || !ReadDigits(&p, end, 2, &minute) ||
      hour > 23 || minute > 59) {
    return false;
  }
  // Seconds, or the minute's last with end_of_period.
  const bool has_seconds = p != end && *p == ':';
  if (has_seconds && (!ReadChar(&p, end, ':') ||
                      !ReadDigits(&p, end, 2, &second) || second > 59)) {
    return false;
  }
  // "08:00" as an end covers its whole minute, up to 08:00:59.
  if (!has_seconds && end_of_period) second = 59;
  int64_t east = 0;
  // Whatever is left must be a complete zone, so stray trailing text fails in ReadZone.
  const bool instant = p != end;
  if (instant && !ReadZone(p, end, &east)) return false;
  // For an instant the offset is then subtracted to reach UTC: 08:00 with "+01:00" becomes 07:00.
  const int64_t wall = midnight + hour * 3600 + minute * 60 + second;
  *bound = {instant ? wall - east : wall, instant};
  return true;
}

std::string FormatReading(WallSeconds wall) {
  char text[kReadingSize];
  return std::string(text, WriteReading(wall, text));
}

}  // namespace kyv_lister
