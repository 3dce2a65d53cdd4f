#include "boundary/load.h"

#include "logreading/loaded_zone.h"

namespace kyv {

void OnLibraryLoad() { SetUpZone(); }

}  // namespace kyv
