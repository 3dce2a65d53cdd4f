// The zone and today's date from Windows: "TZ" from the process's
// environment, GetTimeZoneInformation, GetLocalTime.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

// The value of "TZ" in an environment block ("NAME=value" texts, each with
// its terminator, an empty one last), or null. Names are compared without
// case, as Windows does.
const char *FindZoneVariable(const char *block) {
  for (const char *entry = block; *entry != '\0';
       entry += std::strlen(entry) + 1) {
    if ((entry[0] == 'T' || entry[0] == 't') &&
        (entry[1] == 'Z' || entry[1] == 'z') && entry[2] == '=') {
      return entry + 3;
    }
  }
  return nullptr;
}

// A zone Windows cannot tell counts as UTC without daylight time.
SystemZone ReadSystemZone() {
  TIME_ZONE_INFORMATION info;
  if (GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return {};
  SystemZone system;
  system.bias = static_cast<int32_t>(info.Bias);
  system.standard_bias = static_cast<int32_t>(info.StandardBias);
  // Windows reports a DaylightBias (often -60) even for a zone that keeps
  // standard time all year; such a zone has no daylight date and no daylight.
  system.daylight_bias = info.DaylightDate.wMonth != 0
                             ? static_cast<int32_t>(info.DaylightBias)
                             : 0;
  return system;
}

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

}  // namespace

ZoneState ReadLoadZone() {
  const SystemZone system = ReadSystemZone();
  // The block is read in place, so "TZ" has no length limit here.
  LPCH block = GetEnvironmentStringsA();
  if (block == nullptr) return ZoneFromSettings(nullptr, system);
  const ZoneState zone = ZoneFromSettings(FindZoneVariable(block), system);
  FreeEnvironmentStringsA(block);
  return zone;
}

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

}  // namespace kyv
