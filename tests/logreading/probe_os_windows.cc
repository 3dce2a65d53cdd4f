/*
 * Reads the local date and zone through Win32 calls, giving the zone in seconds.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "probe_os.h"

namespace kyv_probe {

LocalDate ReadLocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth};
}

SystemZone ReadSystemZone() {
  TIME_ZONE_INFORMATION info;
  if (GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return {0, false};
  // Bias is UTC minus local time in minutes: -60 with StandardBias 0 gives -3600.
  return {static_cast<int32_t>((info.Bias + info.StandardBias) * 60),
          info.DaylightDate.wMonth != 0 && info.DaylightBias != 0};
}

}  // namespace kyv_probe
