/*
 * Shifts a session's start into the chosen zone and prints it with "Z" or the offset it was
 * shifted by.
 */
#include "lister/common/wall_clock.h"

#include <cstdio>

namespace kyv_lister {

WallSeconds StartReading(const Session &session, TimeZone zone) {
  return zone == TimeZone::kUtc ? session.start
                                : session.start + session.offset;
}

std::string FormatWall(WallSeconds wall, int32_t offset, TimeZone zone) {
  if (zone == TimeZone::kUtc) return FormatReading(wall) + "Z";
  // Widened so that negating the lowest int32_t cannot overflow. An offset of -12600 gives
  // "-03:30"; odd seconds are dropped.
  const int64_t east = offset;
  const int64_t size = east < 0 ? -east : east;
  char zone_text[16];
  std::snprintf(zone_text, sizeof zone_text, "%c%02u:%02u",
                east < 0 ? '-' : '+', unsigned(size / 3600 % 100),
                unsigned(size / 60 % 60));
  return FormatReading(wall) + zone_text;
}

std::string FormatStart(const Session &session, TimeZone zone) {
  return FormatWall(StartReading(session, zone), session.offset, zone);
}

}  // namespace kyv_lister
