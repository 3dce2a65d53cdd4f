// What the operating system itself says, read by the zone probe with the
// system's own calls, for comparison with what the loaded library computed.
#ifndef KYV_TESTS_TIMESTAMPS_PROBE_OS_H
#define KYV_TESTS_TIMESTAMPS_PROBE_OS_H

#include <cstdint>

namespace kyv_probe {

struct LocalDate {
  int year;
  int month;  // 1 to 12
  bool operator==(const LocalDate &) const = default;
};

// Today's local year and month: GetLocalTime, or localtime.
LocalDate ReadLocalDate();

struct SystemZone {
  int32_t seconds_west;  // standard time
  bool daylight;         // the fixed daylight rule is to apply
};

// Windows: (Bias + StandardBias) minutes, daylight when the zone has a
// daylight date and DaylightBias is not 0. Elsewhere: the C library's timezone
// after tzset, daylight when 1 January or 1 July of this year has it.
SystemZone ReadSystemZone();

}  // namespace kyv_probe

#endif
