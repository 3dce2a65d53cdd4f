#include "logreading/clock_platform.h"
#include "logreading/find_session.h"
#include "logreading/loaded_zone.h"
#include "logreading/scan_variants.h"
#include "logreading/session_search.h"

namespace kyv {
namespace {

constexpr ScanVariant kPortable = {"portable", LineScansOf<PortableScans>(),
                                   session_search::FindSession<PortableScans>};

}  // namespace

std::span<const ScanVariant> RunnableVariants() { return {&kPortable, 1}; }

const ScanVariant &LoadedVariant() { return kPortable; }

const char *FindSession(const char *text, SessionRecord *record) {
  return session_search::FindSession<PortableScans>(text, record, ReadToday,
                                                    LoadedZone());
}

}  // namespace kyv
