#include "lister/command/report_chain.h"

#include <ctime>
#include <utility>
#include <vector>

#include "lister/command/exit_status.h"
#include "lister/live/live_file.h"
#include "lister/live/live_server.h"
#include "lister/reports/alerts.h"
#include "lister/reports/filter.h"
#include "lister/reports/html_report.h"
#include "lister/reports/links.h"
#include "lister/reports/listing.h"
#include "lister/reports/metrics.h"
#include "lister/reports/report_file.h"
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

// Hands each session to every sink, in order.
class Tee : public SessionSink {
 public:
  explicit Tee(std::vector<std::unique_ptr<SessionSink>> sinks)
      : sinks_(std::move(sinks)) {}
  void Take(const Session &session) override {
    for (const auto &sink : sinks_) sink->Take(session);
  }
  void Finish() override {
    for (const auto &sink : sinks_) sink->Finish();
  }
  // A fork of each sink, or none when one of them cannot fork.
  std::unique_ptr<SessionSink> Fork() override {
    std::vector<std::unique_ptr<SessionSink>> forks;
    for (const auto &sink : sinks_) {
      forks.push_back(sink->Fork());
      if (!forks.back()) return nullptr;
    }
    return std::make_unique<Tee>(std::move(forks));
  }
  void Join(SessionSink &fork) override {
    const auto &forks = static_cast<Tee &>(fork).sinks_;
    for (std::size_t i = 0; i < sinks_.size(); ++i) sinks_[i]->Join(*forks[i]);
  }

 private:
  std::vector<std::unique_ptr<SessionSink>> sinks_;
};

// One sink for the sinks given, in their order.
std::unique_ptr<SessionSink> Joined(
    std::vector<std::unique_ptr<SessionSink>> sinks) {
  if (sinks.size() == 1) return std::move(sinks.front());
  return std::make_unique<Tee>(std::move(sinks));
}

// A sink that the run owns, fed through the chain.
class ForwardedSink : public SessionSink {
 public:
  explicit ForwardedSink(SessionSink *to) : to_(to) {}
  void Take(const Session &session) override { to_->Take(session); }
  void Finish() override { to_->Finish(); }
  // The fork is the run's sink's own.
  std::unique_ptr<SessionSink> Fork() override { return to_->Fork(); }
  void Join(SessionSink &fork) override { to_->Join(fork); }

 private:
  SessionSink *to_;
};

// After the history's sink: the sessions that the history did not hold
// before (a followed log's history adds each as it comes).
class NewToHistory : public SessionSink {
 public:
  NewToHistory(const History *history, std::unique_ptr<SessionSink> sink)
      : history_(history), seen_(history->added()), sink_(std::move(sink)) {}
  void Take(const Session &session) override {
    if (history_->added() == seen_) return;
    seen_ = history_->added();
    sink_->Take(session);
  }
  void Finish() override { sink_->Finish(); }
  // It follows the count of the history's own sink, which a fork of the
  // history keeps apart from this one: it takes every session here.
  std::unique_ptr<SessionSink> Fork() override { return nullptr; }

 private:
  const History *history_;
  uint64_t seen_;
  std::unique_ptr<SessionSink> sink_;
};

}  // namespace

ReportChain::ReportChain(const Settings &settings, History *history,
                         std::FILE *out, const ReportContext *context,
                         SessionSink *view, PageServer *server)
    : history_(history),
      whole_history_(history != nullptr && !settings.run_only) {
  const TimeZone zone = settings.filter.zone;
  // The moment that the links and the alerts count the silence to.
  const int64_t now = context != nullptr && context->has_made_at
                          ? context->made_at
                          : int64_t(std::time(nullptr));
  // The listing's lines are the run's; everything else is a report, of the
  // whole history when there is one. The live views take each session as
  // it comes.
  std::vector<std::unique_ptr<SessionSink>> lines, reports;
  if (view != nullptr) {
    lines.push_back(std::make_unique<ForwardedSink>(view));
  } else if (server != nullptr ||
             (!settings.html_path.empty() && settings.follow)) {
    const bool served = server != nullptr;
    int refresh = served ? kDefaultServeRefreshSeconds : kDefaultRefreshSeconds;
    if (settings.refresh_seconds != 0) refresh = settings.refresh_seconds;
    std::unique_ptr<SessionSink> page = MakeLivePage(
        zone, Scope(settings.filter), context, refresh,
        served ? PublishTo(server) : WriteToFile(settings.html_path),
        &html_error_, served);
    if (whole_history_) {
      // The page is the history's: what it holds, through the run's
      // filters, then each session it had not held.
      const auto seed = MakeFilter(settings.filter,
                                   std::make_unique<ForwardedSink>(page.get()));
      history->ReadAll(seed.get());
      page = std::make_unique<NewToHistory>(history, std::move(page));
    }
    lines.push_back(std::move(page));
  } else if (!settings.html_path.empty()) {
    reports.push_back(MakeHtmlReport(settings.html_path, zone,
                                     Scope(settings.filter), context,
                                     &html_error_));
  } else if (settings.totals) {
    reports.push_back(
        MakeTotalsReport(settings.grouping, settings.format, zone, out));
  } else if (settings.links) {
    reports.push_back(
        MakeLinksReport(settings.format, zone, now, settings.silent_for, out));
  } else if (settings.alerts.empty()) {
    std::unique_ptr<Listing> listing = MakeListing(
        settings.format, out, zone, !whole_history_, settings.follow);
    listing_ = listing.get();
    lines.push_back(std::move(listing));
    if (whole_history_ && settings.format == Format::kText) {
      reports.push_back(
          MakeListingSummary(out, "The whole history " + settings.db_path +
                                      ", this run's sessions added:"));
    }
  }
  if (!settings.metrics_path.empty()) {
    reports.push_back(MakeMetricsFile(settings.metrics_path, &metrics_error_));
  }
  if (!settings.alerts.empty()) {
    reports.push_back(
        MakeAlertCheck(settings.alerts, zone, now, out, &alerts_fired_));
  }
  if (whole_history_) {
    sink_ = MakeFilter(settings.filter,
                       MakeHistorySink(history_, Joined(std::move(lines))));
    reports_ = MakeFilter(settings.filter, Joined(std::move(reports)));
    return;
  }
  for (auto &report : reports) lines.push_back(std::move(report));
  sink_ = Joined(std::move(lines));
  if (history_ != nullptr) sink_ = MakeHistorySink(history_, std::move(sink_));
  sink_ = MakeFilter(settings.filter, std::move(sink_));
}

std::unique_ptr<SessionSink> ReportChain::Fork() {
  // The reports of the whole history take its sessions at Finish(), not
  // the run's.
  return sink_->Fork();
}

void ReportChain::Join(SessionSink &fork) { sink_->Join(fork); }

void ReportChain::Flush() {
  if (listing_ != nullptr) listing_->Flush();
}

void ReportChain::Finish() {
  sink_->Finish();
  if (!whole_history_) return;
  // The reports of a history that failed to take the run's sessions would
  // miss them: none is written (Failure() says why).
  if (!history_->error().empty()) return;
  if (history_->ReadAll(reports_.get())) reports_->Finish();
}

bool OutputFilesReplaceable(const Settings &settings, std::string *message) {
  const struct {
    const char *option;
    const std::string &path;
    const char *mark;
    const char *earlier;
  } files[] = {
      {"--html", settings.html_path, kHtmlReportMark, kEarlierHtmlReportHead},
      {"--metrics", settings.metrics_path, kMetricsMark, ""},
  };
  for (const auto &file : files) {
    std::string reason;
    if (file.path.empty() ||
        MayReplaceReport(file.path, file.mark, file.earlier, &reason)) {
      continue;
    }
    *message = std::string(file.option) + " " + file.path + ": " + reason +
               ", so it is left as it is";
    if (LooksLikeLogName(file.path)) {
      *message += std::string(
                      " (its name looks like a log's: name the "
                      "report's file after ") +
                  file.option + ", then the logs)";
    }
    return false;
  }
  return true;
}

int ReportChain::Failure(std::string *message) const {
  if (history_ != nullptr && !history_->error().empty()) {
    *message = history_->error();
    return kExitHistoryFailed;
  }
  for (const std::string *error : {&html_error_, &metrics_error_}) {
    if (!error->empty()) {
      *message = *error;
      return kExitOutputFailed;
    }
  }
  return kExitListed;
}

}  // namespace kyv_lister
