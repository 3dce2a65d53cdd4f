/*
 * Takes sessions on the run's thread and redraws the report on a background one, which hands each
 * document to a PageWriter. Take() changes the page under a mutex and wakes the writer; the writer
 * draws under the same mutex but writes with it released, so a slow write does not hold up Take().
 * Finish() ends the writer first and then writes the last page itself, so the two threads never
 * write at once.
 */
#include "lister/live/live_file.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "lister/platform/console.h"
#include "lister/platform/file_system.h"

namespace kyv_lister {
namespace {

using Clock = std::chrono::steady_clock;

class LivePage : public SessionSink {
 public:
  LivePage(TimeZone zone, const std::string &scope,
           const ReportContext *context, int refresh_seconds, PageWriter write,
           std::string *error, bool pushed)
      : context_(context),
        page_(MakeHtmlPage(zone, scope, context != nullptr ? &copy_ : nullptr)),
        refresh_(refresh_seconds),
        pushed_(pushed),
        write_(std::move(write)),
        error_(error) {
    // Started in the body, when every member is built, since the loop uses the mutex and the page
    // at once.
    writer_ = StartBackgroundThread([this] { WriteWhileLive(); });
  }
  // Without Finish() this still joins the thread; a change not yet written is then dropped.
  ~LivePage() override { Stop(); }

  void Take(const Session &session) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The page was given the address of copy_, not of the run's context, so the run can go on
      // filling its own while the writer draws.
      if (context_ != nullptr) copy_ = *context_;
      page_->Take(session);
      changed_ = true;
    }
    wake_.notify_one();
  }

  void Finish() override {
    // Once the writer is joined, no other thread touches the page, so the rest needs no lock.
    Stop();
    if (context_ != nullptr) copy_ = *context_;
    PageState state;
    state.made_at = int64_t(std::time(nullptr));
    Write(page_->Draw(state));
  }

 private:
  // The writer's loop: a page for every change, never two within refresh_.
  void WriteWhileLive() {
    std::unique_lock<std::mutex> lock(mutex_);
    Clock::time_point next = Clock::now();
    for (;;) {
      wake_.wait(lock, [this] { return changed_ || stopping_; });
      // Only stopping_ cuts this wait short; sessions arriving meanwhile share the next page. With
      // refresh_ 5, a page drawn at 0 s and sessions at 1 s and 3 s give one page at 5 s.
      if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
      // Cleared before the lock is released, so a session taken during Write() sets it again and
      // gets a page of its own.
      changed_ = false;
      PageState state;
      state.live = true;
      state.pushed = pushed_;
      state.refresh_seconds = refresh_;
      state.made_at = int64_t(std::time(nullptr));
      const std::string document = page_->Draw(state);
      next = Clock::now() + std::chrono::seconds(refresh_);
      lock.unlock();
      Write(document);
      lock.lock();
    }
  }

  void Write(const std::string &document) {
    std::string reason;
    // Only the last write's failure counts: one that failed is tried again
    // at the next session. The run reads *error_ once the writer has ended.
    *error_ = write_(document, &reason) ? std::string() : reason;
  }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // Finish() and then the destructor both come here; the second finds nothing to join.
    if (writer_.joinable()) writer_.join();
  }

  const ReportContext *context_;  // the run's, read on its thread alone
  ReportContext copy_;            // the page's, guarded by mutex_
  std::unique_ptr<HtmlPage> page_;
  const int refresh_;
  const bool pushed_;
  PageWriter write_;
  std::string *error_;
  std::mutex mutex_;  // guards page_, changed_ and stopping_
  std::condition_variable wake_;
  bool changed_ = true;  // the first page is written at once
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<SessionSink> MakeLivePage(TimeZone zone,
                                          const std::string &scope,
                                          const ReportContext *context,
                                          int refresh_seconds, PageWriter write,
                                          std::string *error, bool pushed) {
  return std::make_unique<LivePage>(zone, scope, context, refresh_seconds,
                                    std::move(write), error, pushed);
}

PageWriter WriteToFile(const std::string &path) {
  // Holds its own copy of path, as the writer is called long after this returns.
  return [path](const std::string &document, std::string *reason) {
    std::string why;
    if (ReplaceFileWhole(path, document, &why)) return true;
    *reason = "cannot write " + path + ": " + why;
    return false;
  };
}

}  // namespace kyv_lister
