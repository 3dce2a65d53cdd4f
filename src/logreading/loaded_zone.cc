#include "logreading/loaded_zone.h"

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

// Written once by SetUpZone, at load; only read afterwards.
ZoneState g_loaded_zone;

}  // namespace

const ZoneState &LoadedZone() { return g_loaded_zone; }

void SetUpZone() { g_loaded_zone = ReadLoadZone(); }

}  // namespace kyv
