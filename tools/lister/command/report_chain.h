// The sinks of a run, as the settings ask: the filters first, then the
// history (--db), then the HTML report (--html), the totals (--by), the
// links (--links) or the listing (none with --alert), beside them the
// metrics file (--metrics) and the alerts (--alert). With a history (but
// --run-only) the reports and the text listing's summary are made at
// Finish() from the whole history, the run's sessions added, through the
// same filters; the listing's lines stay the run's. The history and the
// files fail apart from standard output; Failure() tells after Finish().
#ifndef KYV_TOOLS_LISTER_COMMAND_REPORT_CHAIN_H
#define KYV_TOOLS_LISTER_COMMAND_REPORT_CHAIN_H

#include <cstdio>
#include <memory>
#include <string>

#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/history/history.h"
#include "lister/platform/network.h"
#include "lister/reports/listing.h"
#include "lister/reports/report_context.h"

namespace kyv_lister {

class ReportChain : public SessionSink {
 public:
  // history is null without --db; out is the listing's or the totals'.
  // context: what the HTML report says it was made from, or null; it is
  // read at Finish(). view, when not null, takes the sessions in place of
  // the listing and the reports (the terminal view); it must outlive the
  // chain. server, when not null, serves the live report (--serve); it too
  // must outlive the chain.
  ReportChain(const Settings &settings, History *history, std::FILE *out,
              const ReportContext *context = nullptr,
              SessionSink *view = nullptr, PageServer *server = nullptr);
  void Take(const Session &session) override { sink_->Take(session); }
  void Finish() override;
  // The forks of its parts; null when one of them cannot fork (the
  // history's, the live views).
  std::unique_ptr<SessionSink> Fork() override;
  void Join(SessionSink &fork) override;
  // Writes the listing's lines taken so far, before the run says a word on
  // standard error.
  void Flush();
  // After Finish(): kExitListed, or the status of the failure of the
  // history, the HTML file or the metrics file, with a one-line *message.
  int Failure(std::string *message) const;
  // After Finish(): how many --alert lines were written.
  std::size_t alerts_fired() const { return alerts_fired_; }

 private:
  History *history_;
  std::string html_error_;
  std::string metrics_error_;
  std::size_t alerts_fired_ = 0;
  bool whole_history_;  // the reports read the history at Finish()
  std::unique_ptr<SessionSink> sink_;
  std::unique_ptr<SessionSink> reports_;  // with whole_history_
  Listing *listing_ = nullptr;            // in sink_, when it has one
};

// Before any log is read: --html and --metrics replace only a file that is
// missing, empty or one they wrote. False with a one-line *message that
// names the file and says why.
bool OutputFilesReplaceable(const Settings &settings, std::string *message);

}  // namespace kyv_lister

#endif
