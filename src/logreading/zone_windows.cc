// The zone from Windows: "TZ" from the process's environment, and
// GetTimeZoneInformation.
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

}  // namespace kyv
