// The logs of one run: each walked, its years placed, and listed into the
// run's one report.
#ifndef KYV_TOOLS_LISTER_COMMAND_RUN_LOGS_H
#define KYV_TOOLS_LISTER_COMMAND_RUN_LOGS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_host.h"
#include "lister/command/report_chain.h"
#include "lister/command/run_context.h"
#include "lister/command/run_output.h"
#include "lister/common/settings.h"
#include "lister/history/history.h"
#include "lister/platform/network.h"
#include "lister/reading/blocked_walk.h"
#include "lister/reading/log_file.h"
#include "lister/reading/log_mark.h"
#include "lister/reading/overlap.h"
#include "lister/reading/years.h"
#include "lister/reports/report_context.h"

namespace kyv_lister {

// The logs of one run, walked one after the other; each log's sessions are
// held until its years are placed, and the logs are listed into one report
// in the order of their placed times, whatever order they were given in.
class RunLogs {
 public:
  // history: where --db adds the sessions, or null.
  // clock: the library's, read at now. view: the terminal view that takes
  // the sessions in place of the listing, or null.
  RunLogs(const Streams &io, const kyv_host::PluginApi &api,
          const Settings &settings, History *history, LibraryClock *clock,
          int64_t now, SessionSink *view, PageServer *server)
      : io_(io),
        api_(api),
        settings_(settings),
        history_(history),
        context_(ContextOfRun(settings)),
        output_(io),
        now_(now),
        clock_(clock),
        remember_(history != nullptr && KeepsEverySession(settings.filter)),
        read_on_(history != nullptr && !settings.reread &&
                 (!settings.run_only || ListsWhatWasRead(settings))),
        view_(view),
        server_(server) {}

  ~RunLogs();
  // Before the logs are listed, one by one, in the order given: the small
  // regular files among them are walked at once on threads of their own,
  // as List would walk them, for List to take.
  void WalkAhead(const std::vector<std::string> &paths);
  // Reads one log; follow: wait for it to grow at its end (the last log).
  // Returns the exit status of this log.
  int List(const std::string &path, bool follow);
  // Follows every log at once, each walked in a thread of its own: one walk
  // at a time has the run, and gives it up only while its log is waited
  // for. The logs are read to their ends so far in the order given, then
  // their sessions come in the order their end lines arrive. Returns each
  // log's exit status, in the order given.
  std::vector<int> FollowAll(const std::vector<std::string> &paths);
  // Lists the logs read, then the summary; the status of the whole run.
  int Finish(int status);
  bool output_failed() { return output_.Failed(); }
  // The years each log's sessions were placed in, in the order listed.
  const std::vector<LogYears> &years() const { return years_; }
  // The logs that were empty, for a quiet run's one message.
  const std::string &empty_logs() const { return empty_logs_; }
  // What the history is to remember of the logs read, once their sessions
  // are in it, and each log's path.
  const std::vector<LogMark> &marks() const { return marks_; }
  const std::vector<std::string> &mark_paths() const { return mark_paths_; }

 private:
  // A log walked ahead: its sessions held, and what the walk found.
  struct WalkedAhead {
    std::string path;
    bool done = false;
    bool taken = false;
    bool usable = false;  // walked to its end, as List would walk it
    FileFacts facts;
    std::unique_ptr<YearPlacer> placer;
    WalkStats stats;
    uint64_t end = 0;
  };
  // Walks the log of ahead on this thread.
  void WalkLogAhead(WalkedAhead *ahead);
  // The walk ahead of the log that file opened, when it is the same file
  // as it was then: its sessions held in the current log's placer.
  bool TakeWalkedAhead(LogFile &file, const std::string &path,
                       WalkStats *stats);
  // A log read whose years are worked out, waiting for its turn.
  struct ReadLog {
    std::unique_ptr<YearPlacer> placer;
    LogYears years;
  };

  // Walks the log from start, where the last import of it ended, or whole.
  int Walk(LogFile &file, const std::string &path, bool follow, uint64_t start);
  // A run whose outputs are the sessions it reads, one by one: a report of
  // a log as a whole (totals, links, the HTML report, metrics, alerts)
  // needs all of it, unless the reports read the whole history after the
  // import (all but --run-only).
  static bool ListsWhatWasRead(const Settings &settings) {
    return !settings.totals && !settings.links && settings.html_path.empty() &&
           settings.metrics_path.empty() && settings.alerts.empty();
  }
  // A run that adds every session it reads to the history.
  static bool KeepsEverySession(const SessionFilter &filter) {
    return !filter.has_since && !filter.has_until && filter.direction == '\0' &&
           filter.remotes.empty();
  }
  // After a walk from start that read the log to its end, and Arrange:
  // what the history is to remember of it.
  void NoteMark(LogFile &file, const std::string &path, uint64_t start);
  // A large regular file, walked in ranges on several threads into the
  // current log's placer; false when it is to be walked whole.
  bool WalkInRanges(LogFile &file, const std::string &path,
                    const WalkLimits &limits, WalkStats *stats);
  void Session(const SessionRecord &record, LogFile &file, bool follow);
  // The threads that --threads asks for, or the default.
  unsigned Threads() const;
  // Where the log's years are counted back from.
  Anchor AnchorOf(const LogFile &file, bool follow) const;
  // Works out the years of the log just read, perhaps from the history,
  // and sets it aside for its turn.
  void Arrange();
  // Moves the log's years to where the history holds its sessions, when it
  // holds one of those Probes gives.
  void PlaceAsInHistory(ReadLog *log);
  // Lists the logs set aside, in the order of their placed times; a
  // followed log comes after them.
  void ListArranged(bool more_follow);
  // A followed log, once it is read to its current end: the others, then
  // its sessions so far.
  void PlaceFollowed(LogFile &file);
  // Lists a log's sessions, but those an earlier log gave. False once the
  // listing cannot be written.
  bool Emit(ReadLog *log);
  // Keeps the log's name for the note, said once at the end, when its
  // years were counted back from today. Never for a followed log: it is
  // being written now, so today is no assumption.
  void NoteTodaysAnchor(const LogYears &years);
  // Whether the placer failed to keep the log's sessions in its temporary
  // file; then the failure is kept for Finish, and no mark is remembered.
  bool HeldFailed(const ReadLog &log);
  void Say(const std::string &message) {
    if (!message.empty() && !settings_.quiet) Tell(io_.err, message);
  }
  ReportChain &report() {
    if (!report_) {
      report_ = std::make_unique<ReportChain>(settings_, history_, io_.out,
                                              &context_, view_, server_);
    }
    return *report_;
  }

  // What a followed log's walk holds in the members below while it has the
  // run, kept aside while it waits.
  struct Followed {
    ReadLog current;
    Anchor anchor;
    bool placed = false;
    bool last_followed = true;
    std::size_t years_at = 0;
    LogMark continued;
    WalkStats walk_stats;
    bool walked_to_end = false;
    bool read_whole = false;
  };
  // Exchanges the members of the log being read with kept.
  void SwapFollowed(Followed *kept);

  Streams io_;
  const kyv_host::PluginApi &api_;
  const Settings &settings_;
  History *history_;
  ReportContext context_;                // a source per log listed
  std::unique_ptr<ReportChain> report_;  // made once a log has been judged
  OverlapFilter overlap_;
  OutputCheck output_;
  int64_t now_;
  LibraryClock *clock_;
  std::vector<LogYears> years_;
  std::vector<ReadLog> arranged_;  // read, not yet listed
  std::string todays_logs_;        // anchored on today, for the note
  std::string empty_logs_;
  // The log being read: its sessions and years, whether they have been
  // placed (a followed log's), and its anchor.
  ReadLog current_;
  Anchor anchor_;
  bool placed_ = false;
  // Whether no other followed log is still to be placed after this one,
  // and where its years are among years_ once it is.
  bool last_followed_ = true;
  std::size_t years_at_ = 0;
  // Held by the walk that has the run while several logs are followed;
  // turns_ tells the start of the next one once a walk first waits.
  std::mutex baton_;
  std::condition_variable turns_;
  std::size_t walks_waiting_ = 0;
  // The turns of the walk about to start, while several logs are followed.
  std::function<void()> give_up_;
  std::function<void()> take_;
  // Marks are remembered only when every session read is added, and read
  // on from only when the run lists the sessions read.
  bool remember_;
  bool read_on_;
  SessionSink *view_;   // the terminal view, or null
  PageServer *server_;  // the served page's, or null
  std::vector<LogMark> marks_;
  std::vector<std::string> mark_paths_;
  // The log being read on from where its last import ended: what the
  // history remembers of it; and the last walk's end.
  LogMark continued_;
  WalkStats walk_stats_;
  bool walked_to_end_ = false;
  bool read_whole_ = false;  // what was appended is read again, whole
  // The logs walked ahead, in the order given, and their threads.
  std::vector<WalkedAhead> ahead_;
  std::vector<std::thread> ahead_threads_;
  std::mutex ahead_mutex_;
  std::condition_variable ahead_done_;
  std::size_t ahead_next_ = 0;
  std::atomic<bool> ahead_stop_{false};
  std::string held_error_;  // the first placer's failure to keep its log
};

}  // namespace kyv_lister

#endif
