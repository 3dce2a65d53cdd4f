// The report of a run, as the options ask: the filters first, then the
// history (--db), then the HTML report (--html), the totals (--by) or the
// listing. The history and the HTML file fail apart from standard output;
// Failure() tells after Finish().
#ifndef KYV_TOOLS_LISTER_REPORT_CHAIN_H
#define KYV_TOOLS_LISTER_REPORT_CHAIN_H

#include <cstdio>
#include <memory>
#include <string>

#include "lister/history.h"
#include "lister/options.h"
#include "lister/report.h"

namespace kyv_lister {

class ReportChain : public Report {
 public:
  // history is null without --db; out is the listing's or the totals'.
  ReportChain(const Options &options, History *history, std::FILE *out);
  void Session(const SessionRecord &record) override {
    report_->Session(record);
  }
  void Finish() override { report_->Finish(); }
  // After Finish(): kExitListed, or the status of the failure of the
  // history or the HTML file, with a one-line *message.
  int Failure(std::string *message) const;

 private:
  History *history_;
  std::string html_error_;
  std::unique_ptr<Report> report_;
};

}  // namespace kyv_lister

#endif
