/*
 * Converts UTC seconds to wall readings, which count the zone's clock as if it were UTC, so a
 * reading minus its time is the zone's offset.
 */
#include "lister/wall_clock.h"

#include <cstdio>

namespace kyv_lister {

WallSeconds ReadingOf(int64_t time, TimeZone zone) {
  std::tm fields{};
  // When the conversion fails in the local zone, the time comes back unchanged and FormatTime
  // writes "+00:00", not "Z".
  if (zone == TimeZone::kUtc || !LocalTimeFields(time, &fields)) return time;
  return DaysFromCivil(int64_t{fields.tm_year} + 1900,
                       unsigned(fields.tm_mon + 1), unsigned(fields.tm_mday)) *
             kSecondsPerDay +
         fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

WallSeconds StartReading(const Session &session, TimeZone zone) {
  return ReadingOf(session.start, zone);
}

std::string FormatTime(int64_t time, TimeZone zone) {
  if (zone == TimeZone::kUtc) return FormatReading(time) + "Z";
  const WallSeconds wall = ReadingOf(time, zone);
  const int64_t east = wall - time;
  const int64_t offset = east < 0 ? -east : east;
  char zone_text[16];
  // 19800 seconds east gives "+05:30": 19800 / 3600 is 5, 19800 / 60 % 60 is 30.
  std::snprintf(zone_text, sizeof zone_text, "%c%02u:%02u",
                east < 0 ? '-' : '+', unsigned(offset / 3600 % 100),
                unsigned(offset / 60 % 60));
  return FormatReading(wall) + zone_text;
}

}  // namespace kyv_lister
