// What the zone set-up and the year of a stamp need from the operating
// system. One implementation per platform: zone_windows.cc, zone_posix.cc.
#ifndef KYV_LOGREADING_ZONE_PLATFORM_H
#define KYV_LOGREADING_ZONE_PLATFORM_H

#include "logreading/zone.h"

namespace kyv {

// The zone to fix at load: the process's "TZ" and the system's zone, put
// together by ZoneFromSettings. Called once, before any export can run.
ZoneState ReadLoadZone();

// Today's local year and month, read afresh on each call. Safe to call from
// several threads at once.
Today ReadToday();

}  // namespace kyv

#endif
