#include "logreading/zone.h"

#include <cstddef>

#include "logreading/log_line.h"

namespace kyv {
namespace {

// The zone name that opens "TZ": "EST" in "EST5EDT".
constexpr std::size_t kZoneNameLength = 3;
// The daylight name that may follow the hour: "EDT" in "EST5EDT".
constexpr std::size_t kDaylightNameLength = 3;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Three letters, then "+", "-" or a digit, with a digit at the fourth or the
// fifth character. The tests stop at the first that fails, so none reads
// past the terminator.
bool IsZoneText(const char *tz) {
  for (std::size_t i = 0; i < kZoneNameLength; ++i) {
    if (!IsLetter(tz[i])) return false;
  }
  const char hour_start = tz[kZoneNameLength];
  if (IsDigit(hour_start)) return true;
  if (hour_start != '+' && hour_start != '-') return false;
  return IsDigit(tz[kZoneNameLength + 1]);
}

// Only the first letter after the zone name is tried: it and the two after
// it must be letters. "EST5E1" has none; "EST5:30EDT" has one.
bool HasDaylightName(const char *tz) {
  const char *p = tz + kZoneNameLength;
  while (*p != '\0' && !IsLetter(*p)) ++p;
  for (std::size_t i = 0; i < kDaylightNameLength; ++i) {
    if (!IsLetter(p[i])) return false;  // also stops at the terminator
  }
  return true;
}

}  // namespace

ZoneState ZoneFromSettings(const char *tz, const SystemZone &system) {
  ZoneState zone;
  if (tz != nullptr && IsZoneText(tz)) {
    // Whole hours only; an absurd hour count wraps like the other 32-bit sums.
    const auto hours = static_cast<uint32_t>(ReadNumber(tz + kZoneNameLength));
    zone.zone_offset = static_cast<int32_t>(hours * kSecondsPerHour);
    zone.daylight_flag = HasDaylightName(tz);
    return zone;
  }
  const uint32_t minutes = static_cast<uint32_t>(system.bias) +
                           static_cast<uint32_t>(system.standard_bias);
  zone.zone_offset = static_cast<int32_t>(minutes * kSecondsPerMinute);
  // Only switches the fixed rule on: the system's own dates are never used.
  zone.daylight_flag = system.daylight_bias != 0;
  return zone;
}

}  // namespace kyv
