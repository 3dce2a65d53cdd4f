// The time-zone state, fixed once at load and only read afterwards.
#ifndef KYV_LOGREADING_LOADED_ZONE_H
#define KYV_LOGREADING_LOADED_ZONE_H

#include "logreading/zone.h"

namespace kyv {

// Fixes the zone state from "TZ" and the operating system
// (zone_platform.h). Called once, at load, before any export can run.
void SetUpZone();

// The zone state fixed at load by SetUpZone.
const ZoneState &LoadedZone();

}  // namespace kyv

#endif
