/*
 * Puts a history in front of a sink: each session is added to the history, then passed on.
 */
#include "lister/history/history.h"

#include <utility>

namespace kyv_lister {
namespace {

class HistorySink : public SessionSink {
 public:
  HistorySink(History *history, std::unique_ptr<SessionSink> sink)
      : history_(history), sink_(std::move(sink)) {}
  void Take(const Session &session) override {
    // Once an add fails, ok_ stays false and Finish skips the commit, while the sink still gets
    // every session.
    if (ok_) ok_ = history_->Add(session);
    sink_->Take(session);
  }
  void Finish() override {
    if (ok_) ok_ = history_->Commit();
    sink_->Finish();
  }

 private:
  // Borrowed, so it must outlive this sink.
  History *history_;
  std::unique_ptr<SessionSink> sink_;
  bool ok_ = true;
};

}  // namespace

std::unique_ptr<SessionSink> MakeHistorySink(
    History *history, std::unique_ptr<SessionSink> sink) {
  return std::make_unique<HistorySink>(history, std::move(sink));
}

}  // namespace kyv_lister
