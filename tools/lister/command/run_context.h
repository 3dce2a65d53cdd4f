// What a run tells the reports and the history of itself: when it was
// made, the zone, the clock of its stamps, and a history that failed.
#ifndef KYV_TOOLS_LISTER_COMMAND_RUN_CONTEXT_H
#define KYV_TOOLS_LISTER_COMMAND_RUN_CONTEXT_H

#include <cstdint>
#include <string>

#include "lister/command/run_output.h"
#include "lister/common/settings.h"
#include "lister/history/history.h"
#include "lister/reading/years.h"
#include "lister/reports/report_context.h"

namespace kyv_lister {

// clock: the library's, or null when it is not loaded. A row of a
// version-1 history kept its UTC start alone: its stamp is the one the
// library gives that time in this run's zone, as an import would store it.
HistoryLimits HistoryLimitsOfRun(LibraryClock *clock);

// What the reports say of this run before its logs are read: when, and in
// which zone.
ReportContext ContextOfRun(const Settings &settings);

// The run's start as the listing's clock reads it: UTC, or with --local the
// log's own clock (the library's zone; UTC without the library).
WallSeconds NowOnListingClock(const Settings &settings, LibraryClock *clock,
                              int64_t now);

// The run's exit status for a history that would not open, told.
int HistoryFailure(const Streams &io, HistoryStatus status,
                   const std::string &message);

}  // namespace kyv_lister

#endif
