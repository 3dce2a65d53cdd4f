#include "lister/wall_clock.h"

#include <cinttypes>
#include <cstdio>

#include "lister/report.h"

namespace kyv_lister {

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

unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30,
                                         31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

WallSeconds ReadClock(LogTime time, TimeZone zone) {
  std::tm fields{};
  if (zone == TimeZone::kUtc || !LocalTimeFields(time, &fields)) return time;
  return DaysFromCivil(int64_t{fields.tm_year} + 1900,
                       unsigned(fields.tm_mon + 1), unsigned(fields.tm_mday)) *
             kSecondsPerDay +
         fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

int64_t DayOf(WallSeconds wall) {
  const int64_t day = wall / kSecondsPerDay;
  return wall % kSecondsPerDay < 0 ? day - 1 : day;
}

int64_t SecondOfDay(WallSeconds wall) {
  return wall - DayOf(wall) * kSecondsPerDay;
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

std::string FormatReading(WallSeconds wall) {
  char text[kReadingSize];
  return std::string(text, WriteReading(wall, text));
}

std::string FormatTime(LogTime time, TimeZone zone) {
  if (zone == TimeZone::kUtc) return FormatUtc(time);
  const WallSeconds wall = ReadClock(time, zone);
  const int64_t east = wall - time;
  const int64_t offset = east < 0 ? -east : east;
  char zone_text[16];
  std::snprintf(zone_text, sizeof zone_text, "%c%02u:%02u",
                east < 0 ? '-' : '+', unsigned(offset / 3600 % 100),
                unsigned(offset / 60 % 60));
  return FormatReading(wall) + zone_text;
}

}  // namespace kyv_lister
