/*
 * Turns the settings and the library's clock into what the history and the reports are told of the
 * run, and a history's failure into an exit status; nothing is kept between calls.
 */
#include "lister/command/run_context.h"

#include <cstdlib>
#include <ctime>

namespace kyv_lister {

HistoryLimits HistoryLimitsOfRun(LibraryClock *clock) {
  HistoryLimits limits;
  if (clock != nullptr) {
    // Holds the pointer, not a copy: the clock must outlive whatever uses these limits, as in
    // ListLogs, which declares it before the history.
    limits.stamp_of_utc = [clock](int64_t utc) {
      return clock->StampOf(utc).wall;
    };
  }
  return limits;
}

ReportContext ContextOfRun(const Settings &settings) {
  ReportContext context;
  context.has_made_at = true;
  context.made_at = int64_t(std::time(nullptr));
  context.zone = "UTC";
  context.silent_for = settings.silent_for;
  // A run without a log reads the history as its source.
  const bool with_logs = !settings.log_paths.empty() || settings.auto_search;
  // With --db and a log the reports cover more than this run, so the history is named; with
  // --run-only, or no log, the field stays unset.
  if (!settings.db_path.empty() && with_logs && !settings.run_only) {
    context.history = settings.db_path;
  }
  if (settings.filter.zone == TimeZone::kLocal) {
    const char *tz = std::getenv("TZ");
    context.zone = tz != nullptr && *tz != '\0'
                       ? std::string("the log's own clock (TZ=") + tz + ")"
                       : "the log's own clock (the system's zone)";
  }
  return context;
}

WallSeconds NowOnListingClock(const Settings &settings, LibraryClock *clock,
                              int64_t now) {
  // Wall seconds in UTC are the Unix time itself, so now passes through unchanged.
  if (settings.filter.zone != TimeZone::kLocal || clock == nullptr) return now;
  return clock->StampOf(now).wall;
}

int HistoryFailure(const Streams &io, HistoryStatus status,
                   const std::string &message) {
  // Any other status, kOpened included, ends as kExitHistoryFailed, so call this only after
  // opening has failed.
  return Fail(io,
              status == HistoryStatus::kNotAHistory      ? kExitNotAHistory
              : status == HistoryStatus::kForeignJournal ? kExitForeignJournal
                                                         : kExitHistoryFailed,
              message);
}

}  // namespace kyv_lister
