#include "boundary/load.h"

#include "logreading/timestamps.h"

namespace kyv {

void OnLibraryLoad() { SetUpZone(); }

}  // namespace kyv
