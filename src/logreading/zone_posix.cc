// The Linux stand-ins for the Windows zone and date: the C library's zone
// (from "TZ" or the system's default) and the local date it gives.
#include <time.h>

#include <cstdlib>
#include <ctime>

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

constexpr long kSecondsPerMinute = 60;
// Windows reports daylight time as one hour more east of UTC.
constexpr int32_t kDaylightBias = -60;
constexpr int kTmYearBase = 1900;
// When the clock cannot be read as a local date: the month of LogTime 0.
constexpr Today kClockUnreadable = {1970, 1};

// A step of a little over a month: twelve of them from now meet any daylight
// period of the coming year.
constexpr std::time_t kSampleStep = 31 * 24 * 60 * 60;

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
  system.Bias = static_cast<int32_t>(timezone / kSecondsPerMinute);
  system.DaylightBias = KeepsDaylightTime() ? kDaylightBias : 0;
  return ZoneFromSettings(std::getenv("TZ"), system);
}

Today ReadToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return kClockUnreadable;
  return Today{local.tm_year + kTmYearBase, local.tm_mon + 1};
}

}  // namespace kyv
