/*
 * Offers a single search variant, built on the portable scans, as both the whole list and the
 * loaded choice.
 */
#include "logreading/scan_variants.h"
#include "logreading/session_search.h"

namespace kyv {
namespace {

// Constant-initialized, so it is ready even for constructors that run at load.
constexpr ScanVariant kPortable = {"portable", LineScansOf<PortableScans>(),
                                   session_search::FindSession<PortableScans>};

}  // namespace

std::span<const ScanVariant> RunnableVariants() { return {&kPortable, 1}; }

const ScanVariant &LoadedVariant() { return kPortable; }

}  // namespace kyv
