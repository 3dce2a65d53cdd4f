/*
 * Builds the chain from its far end back to its head: each stage made later takes ownership of the
 * one before it, so sessions pass through in the reverse of the order of construction.
 */
#include "lister/report_chain.h"

#include <utility>

#include "lister/exit_status.h"
#include "lister/filter.h"
#include "lister/html_report.h"
#include "lister/totals.h"

namespace kyv_lister {
namespace {

// The filters in words, for the HTML report's heading.
std::string Scope(const SessionFilter &f) {
  std::string scope;
  // Only the first part finds scope empty; direction 'I' with remote 2:5020/1 gives "Sessions
  // received, with 2:5020/1."
  const auto add = [&scope](const std::string &part) {
    scope += (scope.empty() ? "Sessions " : ", ") + part;
  };
  if (f.has_since) add("from " + FormatReading(f.since));
  if (f.has_until) add("to " + FormatReading(f.until));
  if (f.direction != '\0') add(f.direction == 'I' ? "received" : "made");
  if (f.has_remote) add("with " + f.remote);
  return scope.empty() ? "All sessions." : scope + ".";
}

}  // namespace

ReportChain::ReportChain(const Options &options, History *history,
                         std::FILE *out)
    : history_(history) {
  const ReportOptions &r = options.reports;
  const TimeZone zone = r.filter.zone;
  if (!r.html_path.empty()) {
    // html_error_ is declared before report_, so it outlives the report given its address.
    report_ = MakeHtmlReport(r.html_path, zone, Scope(r.filter), &html_error_);
  } else if (r.totals) {
    report_ = MakeTotalsReport(r.grouping, options.format, zone, out);
  } else {
    report_ = MakeReport(options.format, out, zone);
  }
  if (history_ != nullptr) {
    report_ = MakeHistoryReport(history_, std::move(report_));
  }
  // Wrapped last to stand outermost, ahead of the history.
  report_ = MakeFilteredReport(r.filter, std::move(report_));
}

int ReportChain::Failure(std::string *message) const {
  // If both failed, only the history's error is told; without a failure *message stays untouched.
  if (history_ != nullptr && !history_->error().empty()) {
    *message = history_->error();
    return kExitHistoryFailed;
  }
  if (!html_error_.empty()) {
    *message = html_error_;
    return kExitOutputFailed;
  }
  return kExitListed;
}

}  // namespace kyv_lister
