// The Linux stand-in for the Windows zone: the C library's zone (from "TZ"
// or the system's default).
#include <time.h>

#include <cstdlib>
#include <ctime>

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

// Windows reports daylight time as one hour more east of UTC.
constexpr int32_t kDaylightBias = -60;

// A step of a little over a month: twelve of them from now meet any daylight
// period of the coming year.
constexpr std::time_t kSampleStep = 31 * std::time_t{kSecondsPerDay};

// Whether the zone keeps daylight time in the coming year. The C library's
// `daylight` also counts rules of the past (India had daylight time in the
// 1940s), which would switch the daylight rule on for zones without it.
bool KeepsDaylightTime() {
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < 12; ++i) {
    const std::time_t sample = now + i * kSampleStep;
    std::tm local;
    if (localtime_r(&sample, &local) != nullptr && local.tm_isdst > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

ZoneState ReadLoadZone() {
  tzset();
  // The C library's seconds west of UTC for standard time, in whole minutes
  // as Windows gives them, and whether the zone keeps daylight time.
  SystemZone system;
  system.bias = static_cast<int32_t>(timezone / long{kSecondsPerMinute});
  system.daylight_bias = KeepsDaylightTime() ? kDaylightBias : 0;
  return ZoneFromSettings(std::getenv("TZ"), system);
}

}  // namespace kyv
