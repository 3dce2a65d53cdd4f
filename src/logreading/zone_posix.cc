// The Linux stand-ins for the Windows zone and date: the C library's zone
// (from "TZ" or the system's default) and the local date it gives.
#include <time.h>

#include <cstdlib>
#include <ctime>

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

// Windows reports daylight time as one hour more east of UTC.
constexpr int32_t kDaylightBias = -60;
constexpr int kTmYearBase = 1900;
// When the clock cannot be read as a local date: the month of LogTime 0.
constexpr Today kClockUnreadable = {1970, 1};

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

int64_t ReadCurrentMoment() { return static_cast<int64_t>(std::time(nullptr)); }

bool ReadLocalMonth(LocalMonth *month) {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) {
    month->today = kClockUnreadable;
    return false;
  }
  month->today = Today{local.tm_year + kTmYearBase, local.tm_mon + 1};
  // Local midnight on the first of this month and of the next; mktime
  // carries month 12 into the next year.
  std::tm first = {};
  first.tm_year = local.tm_year;
  first.tm_mon = local.tm_mon;
  first.tm_mday = 1;
  first.tm_isdst = -1;
  std::tm next = first;
  ++next.tm_mon;
  const std::time_t begins = std::mktime(&first);
  const std::time_t ends = std::mktime(&next);
  if (begins == std::time_t(-1) || ends == std::time_t(-1)) return false;
  month->begins = static_cast<int64_t>(begins);
  month->ends = static_cast<int64_t>(ends);
  return true;
}

}  // namespace kyv
