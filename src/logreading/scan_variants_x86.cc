#include "logreading/line_scan_x86.h"
#include "logreading/scan_variants.h"
#include "logreading/session_search.h"

namespace kyv {
namespace {

template <typename Scans>
constexpr ScanVariant VariantOf(const char *name) {
  return {name, LineScansOf<Scans>(), session_search::FindSession<Scans>};
}

// Each variant needs the processor of the one before it, and more.
constexpr ScanVariant kVariants[] = {VariantOf<PortableScans>("portable"),
                                     VariantOf<Sse2Scans>("sse2"),
                                     VariantOf<Avx2Scans>("avx2")};

// How many of the variants this processor runs: every 64-bit x86 processor
// has SSE2, a 32-bit one may not.
std::size_t RunnableCount() {
  // The compiler's test asks the system too: AVX2 needs it to keep the wide
  // registers. The test's data is filled by a constructor of the compiler's
  // runtime, which may not have run yet when the choice below is made.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return 1;
  return __builtin_cpu_supports("avx2") ? 3 : 2;
}

// Chosen once, at load.
const std::size_t kRunnable = RunnableCount();
const ScanVariant *const kLoaded = &kVariants[kRunnable - 1];

}  // namespace

std::span<const ScanVariant> RunnableVariants() {
  return {kVariants, kRunnable};
}

const ScanVariant &LoadedVariant() { return *kLoaded; }

}  // namespace kyv
