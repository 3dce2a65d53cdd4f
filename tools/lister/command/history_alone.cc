/*
 * Lists the sessions of a history database with no log read: dates are settled, the database is
 * opened, its sessions are read into a ReportChain, and the outcome becomes an exit status. The
 * plug-in is optional here, so the clock made from it may be null in the steps that take it. Each
 * step returns at its own failure, and the report is finished only after the whole history was
 * read.
 */
#include "lister/command/history_alone.h"

#include <ctime>
#include <memory>
#include <string>

#include "host/plugin_host.h"
#include "lister/command/options.h"
#include "lister/command/report_chain.h"
#include "lister/command/run_context.h"
#include "lister/history/history.h"

namespace kyv_lister {

int ListHistory(const Streams &io, const Settings &settings) {
  // Taken once, so that the clock and the relative dates work from the same moment.
  const int64_t now = int64_t(std::time(nullptr));
  kyv_host::PluginApi api;
  std::string library;
  std::string error;
  std::unique_ptr<LibraryClock> clock;
  // Failure to load is not reported here; the text left in error is not used. A null clock goes on
  // to OpenHistory's limits instead.
  if (kyv_host::LoadPluginBesideProgram(&api, &library, &error)) {
    clock = std::make_unique<LibraryClock>(api.GetDateTime, now);
  }
  // The caller's settings are const, so bounds such as "today" are turned into dates in a copy,
  // which the report then filters by.
  Settings resolved = settings;
  if (!ResolveDates(NowOnListingClock(settings, clock.get(), now), &resolved,
                    &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  std::unique_ptr<History> history;
  const HistoryStatus opened =
      OpenHistory(settings.db_path, HistoryMode::kRead,
                  HistoryLimitsOfRun(clock.get()), &history, &error);
  if (opened != HistoryStatus::kOpened) {
    return HistoryFailure(io, opened, error);
  }
  ReportContext context = ContextOfRun(settings);
  context.sources.push_back({"the history " + settings.db_path, ""});
  // The report is given the address of context, which is declared first and so outlives it.
  ReportChain report(resolved, nullptr, io.out, &context);
  OutputCheck output(io);
  if (!history->ReadAll(&report)) {
    return Fail(io, kExitHistoryFailed, history->error());
  }
  report.Finish();
  // Checked after Finish, when the report has written its last, and ahead of the report's own
  // failure, so a failed output decides the status when both went wrong.
  if (!output.Flushed()) return output.Report();
  const int failure = report.Failure(&error);
  if (failure != kExitListed) return Fail(io, failure, error);
  return report.alerts_fired() != 0 ? kExitAlerts : kExitListed;
}

}  // namespace kyv_lister
