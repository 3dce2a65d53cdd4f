// What the zone set-up and the year of a stamp need from the operating
// system. One implementation per platform: zone_windows.cc, zone_posix.cc.
#ifndef KYV_LOGREADING_ZONE_PLATFORM_H
#define KYV_LOGREADING_ZONE_PLATFORM_H

#include <cstdint>

#include "logreading/today.h"
#include "logreading/zone.h"

namespace kyv {

// The zone to fix at load: the process's "TZ" and the system's zone, put
// together by ZoneFromSettings. Called once, before any export can run.
ZoneState ReadLoadZone();

// The current moment, seconds since 1970 (UTC), read by ReadToday whenever
// the month it has may have ended. Safe to call from several threads at once.
int64_t ReadCurrentMoment();

// Today's local year and month, read afresh, and the moments its month
// begins and ends. False, with today still set, when the bounds cannot be
// told. Safe to call from several threads at once.
bool ReadLocalMonth(LocalMonth *month);

}  // namespace kyv

#endif
