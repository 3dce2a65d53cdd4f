// The clock and today's date from Windows: GetSystemTimeAsFileTime,
// GetLocalTime and the month's bounds in the system's zone. Windows' clock
// (under Wine a call of some 90 ns) costs many times its tick count (under
// 2 ns): the month is held on the tick count.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "logreading/clock_platform.h"

namespace kyv {
namespace {

// A FILETIME counts 100 ns from 1601-01-01 (UTC).
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

int64_t SecondsOf(const FILETIME &time) {
  const uint64_t ticks =
      uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

// The moment of local midnight on the first of a month, in the system's
// zone and its daylight rules.
bool MonthBegins(int year, int month, int64_t *moment) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = 1;
  SYSTEMTIME utc;
  FILETIME time;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SystemTimeToFileTime(&utc, &time)) {
    return false;
  }
  *moment = SecondsOf(time);
  return true;
}

// Milliseconds since the system started, sleep included; never wraps.
uint64_t ReadTickCount() { return GetTickCount64(); }

}  // namespace

int64_t ReadCurrentMoment() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return SecondsOf(now);
}

bool ReadLocalMonth(LocalMonth *month) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  month->today = Today{now.wYear, now.wMonth};
  const int next_month = now.wMonth % 12 + 1;
  const int next_year = next_month == 1 ? now.wYear + 1 : now.wYear;
  return MonthBegins(now.wYear, now.wMonth, &month->begins) &&
         MonthBegins(next_year, next_month, &month->ends);
}

Today ReadToday() {
  static HeldMonth held;
  static constexpr Clock kPlatformClock = {ReadCurrentMoment, ReadLocalMonth};
  return TickCachedToday(&held, kPlatformClock, ReadTickCount);
}

}  // namespace kyv
