#include "lister/command/report_chain.h"

#include <utility>

#include "lister/command/exit_status.h"
#include "lister/reports/filter.h"
#include "lister/reports/html_report.h"
#include "lister/reports/listing.h"
#include "lister/reports/totals.h"

namespace kyv_lister {
namespace {

// The filters in words, for the HTML report's heading.
std::string Scope(const SessionFilter &f) {
  std::string scope;
  const auto add = [&scope](const std::string &part) {
    scope += (scope.empty() ? "Sessions " : ", ") + part;
  };
  const auto bound = [](const DateBound &b) {
    return FormatReading(b.seconds) + (b.instant ? "Z" : "");
  };
  if (f.has_since) add("from " + bound(f.since));
  if (f.has_until) add("to " + bound(f.until));
  if (f.direction != '\0') add(f.direction == 'I' ? "received" : "made");
  if (!f.remotes.empty()) {
    std::string with;
    for (const std::string &remote : f.remotes) {
      with += (with.empty() ? "with " : " or ") + remote;
    }
    add(with);
  }
  return scope.empty() ? "All sessions." : scope + ".";
}

}  // namespace

ReportChain::ReportChain(const Settings &settings, History *history,
                         std::FILE *out, const ReportContext *context)
    : history_(history) {
  const TimeZone zone = settings.filter.zone;
  if (!settings.html_path.empty()) {
    sink_ = MakeHtmlReport(settings.html_path, zone, Scope(settings.filter),
                           context, &html_error_);
  } else if (settings.totals) {
    sink_ = MakeTotalsReport(settings.grouping, settings.format, zone, out);
  } else {
    sink_ = MakeListing(settings.format, out, zone);
  }
  if (history_ != nullptr) sink_ = MakeHistorySink(history_, std::move(sink_));
  sink_ = MakeFilter(settings.filter, std::move(sink_));
}

int ReportChain::Failure(std::string *message) const {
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
