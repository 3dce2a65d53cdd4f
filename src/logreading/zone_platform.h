// What the zone set-up needs from the operating system. One implementation
// per platform: zone_windows.cc, zone_posix.cc.
#ifndef KYV_LOGREADING_ZONE_PLATFORM_H
#define KYV_LOGREADING_ZONE_PLATFORM_H

#include "logreading/zone.h"

namespace kyv {

// The zone to fix at load: the process's "TZ" and the system's zone, put
// together by ZoneFromSettings. Called once, before any export can run.
ZoneState ReadLoadZone();

}  // namespace kyv

#endif
