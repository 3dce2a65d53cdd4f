#include "logreading/timestamps.h"

namespace kyv {

void SetUpZone() {}

LogTime GetDateTime(const char *, const char *) { return 0; }

LogTime GetDateTimeUnbounded(const char *) { return 0; }

}  // namespace kyv
