/*
 * Runs the search variant chosen at load, handing it ReadToday uncalled, beside the result of
 * LoadedZone.
 */
#include "logreading/find_session.h"

#include "logreading/clock_platform.h"
#include "logreading/loaded_zone.h"
#include "logreading/scan_variants.h"

namespace kyv {

const char *FindSession(const char *text, SessionRecord *record) {
  return LoadedVariant().find_session(text, record, ReadToday, LoadedZone());
}

}  // namespace kyv
