/*
 * Passes the load-time call on to SetUpZone, its only step.
 */
#include "boundary/load.h"

#include "logreading/zone.h"

namespace kyv {

void OnLibraryLoad() { SetUpZone(); }

}  // namespace kyv
