// The Linux stand-in for the Windows clock: the C library's time and the
// local date it gives. The C library's clock costs about as much as a tick
// count would: the month is cached with its bounds alone.
#include <time.h>

#include <ctime>

#include "logreading/clock_platform.h"

namespace kyv {
namespace {

constexpr int kTmYearBase = 1900;
// When the clock cannot be read as a local date: the month of LogTime 0.
constexpr Today kClockUnreadable = {1970, 1};

}  // namespace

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

Today ReadToday() {
  static MonthCache cache{0};
  static constexpr Clock kPlatformClock = {ReadCurrentMoment, ReadLocalMonth};
  return CachedToday(&cache, kPlatformClock);
}

}  // namespace kyv
