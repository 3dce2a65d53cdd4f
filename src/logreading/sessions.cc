#include "logreading/sessions.h"

namespace kyv {

const char *FindSession(const char *, SessionRecord *) { return nullptr; }

}  // namespace kyv
