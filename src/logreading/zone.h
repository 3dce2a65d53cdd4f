// The time-zone state and the pure rule that derives it from "TZ" and the
// operating system's zone.
#ifndef KYV_LOGREADING_ZONE_H
#define KYV_LOGREADING_ZONE_H

#include <cstdint>

namespace kyv {

inline constexpr uint32_t kSecondsPerMinute = 60;
inline constexpr uint32_t kSecondsPerHour = 3600;
inline constexpr uint32_t kSecondsPerDay = 86400;

struct ZoneState {
  // Seconds west of UTC: local standard time + zone_offset = UTC.
  int32_t zone_offset = 0;
  // When set, the fixed daylight rule may take one hour off.
  bool daylight_flag = false;
};

// The operating system's zone in minutes, as Windows reports it (its Bias,
// StandardBias and DaylightBias): UTC = local time + bias + standard_bias (or
// + daylight_bias in daylight time).
struct SystemZone {
  int32_t bias = 0;
  int32_t standard_bias = 0;
  int32_t daylight_bias = 0;
};

// The zone for the text of "TZ" (null when it is not set) and the system's
// figures. A "TZ" of three letters, an hour with an optional sign and perhaps
// three daylight letters ("EST5EDT", "CET-1CEST", "JST-9") wins; anything
// else leaves the zone to the system. Minutes in "TZ" and the zone names play
// no part.
ZoneState ZoneFromSettings(const char *tz, const SystemZone &system);

}  // namespace kyv

#endif
