#include "lister/common/calendar.h"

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
  if (end - *p < digits) return false;
  unsigned v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = (*p)[i];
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

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Counted from 0000-03-01, so that the leap day ends a year.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = month > 2 ? month - 3 : month + 9;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date DateOfDay(int64_t days) {
  const int64_t z = days + 719468;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int64_t IsoWeekKey(int64_t day) {
  const int64_t thursday =
      day - FloorModulo(day + kEpochWeekday, kDaysPerWeek) + 3;
  const int64_t year = DateOfDay(thursday).year;
  return year * 100 + (thursday - DaysFromCivil(year, 1, 1)) / kDaysPerWeek + 1;
}

std::size_t WriteReading(WallSeconds wall, char (&text)[kReadingSize]) {
  const Date date = DateOfDay(DayOf(wall));
  const auto second = unsigned(SecondOfDay(wall));
  if (date.year < 0 || date.year > 9999) {
    return std::size_t(std::snprintf(
        text, sizeof text, "%04" PRId64 "-%02u-%02uT%02u:%02u:%02u", date.year,
        date.month, date.day, second / 3600, second / 60 % 60, second % 60));
  }
  // Digits by hand: snprintf would cost as much as the rest of an import.
  const auto put = [&text](std::size_t at, unsigned value, std::size_t digits) {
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
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  unsigned hour = 0, minute = 0, second = 0;
  if (p == end) {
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
  if (p == end || (*p != '+' && *p != '-')) return false;
  const bool west = *p == '-';
  ++p;
  unsigned hours = 0, minutes = 0;
  if (!ReadDigits(&p, end, 2, &hours) || !ReadChar(&p, end, ':') ||
      !ReadDigits(&p, end, 2, &minutes) || p != end || hours > 23 ||
      minutes > 59) {
    return false;
  }
  const int64_t offset = hours * 3600 + minutes * 60;
  *east = west ? -offset : offset;
  return true;
}

}  // namespace

bool ParseDateBound(std::string_view text, bool end_of_period,
                    DateBound *bound) {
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
  if (!has_seconds && end_of_period) second = 59;
  int64_t east = 0;
  const bool instant = p != end;
  if (instant && !ReadZone(p, end, &east)) return false;
  const int64_t wall = midnight + hour * 3600 + minute * 60 + second;
  *bound = {instant ? wall - east : wall, instant};
  return true;
}

std::string FormatReading(WallSeconds wall) {
  char text[kReadingSize];
  return std::string(text, WriteReading(wall, text));
}

}  // namespace kyv_lister
