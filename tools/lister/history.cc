/*
 * Puts a history in front of a report: each record is added to the history, then passed on.
 */
#include "lister/history.h"

#include <utility>

namespace kyv_lister {
namespace {

class HistoryReport : public Report {
 public:
  HistoryReport(History *history, std::unique_ptr<Report> report)
      : history_(history), report_(std::move(report)) {}
  void Session(const SessionRecord &record) override {
    // The first failure clears ok_ for good, which also skips the commit; the report still gets
    // every record.
    if (ok_) ok_ = history_->Add(record);
    report_->Session(record);
  }
  void Finish() override {
    if (ok_) ok_ = history_->Commit();
    report_->Finish();
  }

 private:
  // Not owned: it must outlive this report.
  History *history_;
  std::unique_ptr<Report> report_;
  bool ok_ = true;
};

}  // namespace

std::unique_ptr<Report> MakeHistoryReport(History *history,
                                          std::unique_ptr<Report> report) {
  return std::make_unique<HistoryReport>(history, std::move(report));
}

}  // namespace kyv_lister
