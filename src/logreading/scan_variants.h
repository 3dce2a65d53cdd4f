// The variants of the search for a session, one for each set of line scans
// (line_scan.h) that this build has and this processor runs, and the one
// chosen at load, which GetItem runs. The tests run every variant; the
// choice is fixed at load and nothing can change it.
//
// scan_variants_x86.cc offers the portable scans and, where the processor
// (and for AVX2 the system) supports them, SSE2 and AVX2;
// scan_variants_portable.cc, for other processors, the portable scans alone.
// CMake builds the one for the processor.
#ifndef KYV_LOGREADING_SCAN_VARIANTS_H
#define KYV_LOGREADING_SCAN_VARIANTS_H

#include <span>

#include "Kyv_Quenrix.h"
#include "logreading/line_scan.h"
#include "logreading/today.h"
#include "logreading/zone.h"

namespace kyv {

struct ScanVariant {
  const char *name;  // "portable", "sse2" or "avx2"
  LineScans scans;
  // FindSession (find_session.h) with these scans, the record's times read
  // against read_today() and zone.
  const char *(*find_session)(const char *text, SessionRecord *record,
                              Today (*read_today)(), const ZoneState &zone);
};

// The variants that can run here: the portable one first, the fastest last.
std::span<const ScanVariant> RunnableVariants();

// The variant that GetItem runs: the fastest that can run here.
const ScanVariant &LoadedVariant();

}  // namespace kyv

#endif
