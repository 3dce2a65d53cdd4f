#include "lister/command/run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/plugin_host.h"
#include "lister/command/exit_status.h"
#include "lister/command/options.h"
#include "lister/command/progress.h"
#include "lister/command/report_chain.h"
#include "lister/common/formatting.h"
#include "lister/common/session.h"
#include "lister/common/wall_clock.h"
#include "lister/history/history.h"
#include "lister/live/top_view.h"
#include "lister/platform/console.h"
#include "lister/platform/file_system.h"
#include "lister/platform/network.h"
#include "lister/platform/terminal.h"
#include "lister/reading/blocked_walk.h"
#include "lister/reading/compressed_source.h"
#include "lister/reading/log_file.h"
#include "lister/reading/log_mark.h"
#include "lister/reading/overlap.h"
#include "lister/reading/parallel_walk.h"
#include "lister/reading/years.h"
#include "lister/reports/report_context.h"
#include "lister/reports/report_file.h"

#ifndef KYV_VERSION
#error "the build gives the project's version as KYV_VERSION"
#endif

namespace kyv_lister {
namespace {

constexpr char kRegistryKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrevel\\Quenrix";

// Set by SIGINT and SIGTERM while a log is followed.
volatile std::sig_atomic_t g_stop_following = 0;

// OpenLog's answer when a signal ended the wait; never an exit status.
constexpr int kExitStopped = -1;

// Where the run writes: the listing to out, messages to err.
struct Streams {
  std::FILE *out;
  std::FILE *err;
};

// Every message goes out here. The names and words from files it quotes
// are outside text: their control bytes are shown as the listing shows
// them, so that none reaches a terminal as a command.
void Tell(std::FILE *err, const std::string &message) {
  std::fputs(("quenrix-sessions: " + EscapeForMessage(message) + "\n").c_str(),
             err);
}

int Fail(const Streams &io, int status, const std::string &message) {
  Tell(io.err, message);
  return status;
}

// The zone the library reads the stamps in, for messages.
std::string StampZone() {
  const char *tz = std::getenv("TZ");
  return tz != nullptr ? std::string("TZ=") + tz : "the system's local zone";
}

// clock: the library's, or null when it is not loaded. A row of a
// version-1 history kept its UTC start alone: its stamp is the one the
// library gives that time in this run's zone, as an import would store it.
HistoryLimits HistoryLimitsOfRun(LibraryClock *clock) {
  HistoryLimits limits;
  if (clock != nullptr) {
    limits.stamp_of_utc = [clock](int64_t utc) {
      return clock->StampOf(utc).wall;
    };
  }
  return limits;
}

// A text field of a host record, read within its size.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// The listing's stream after a write: the system's reason once a write
// failed, kept from the first failure on.
class OutputCheck {
 public:
  explicit OutputCheck(const Streams &io) : io_(io) {}
  bool Failed() {
    if (failed_) return true;
    if (!std::ferror(io_.out)) return false;
    const int error = errno;
    failed_ = true;
    closed_ = OutputPipeClosed(io_.out, error);
    reason_ = error != 0 ? std::strerror(error) : "write error";
    return true;
  }
  // Flushes the stream and says whether everything was written.
  bool Flushed() {
    if (!failed_ && std::fflush(io_.out) != 0) Failed();
    return !Failed();
  }
  // Whether the reader of the listing has gone, asked while nothing is
  // being written: the run then ends as after a write to a closed pipe.
  bool ReaderGone() {
    if (Failed()) return true;
    if (!OutputReaderGone(io_.out)) return false;
    failed_ = closed_ = true;
    return true;
  }
  // A reader that closed the pipe (head -n 1) wanted no more: that ends
  // the run without a word.
  int Report() const {
    if (closed_) return kExitOutputClosed;
    return Fail(io_, kExitOutputFailed, "cannot write the listing: " + reason_);
  }

 private:
  Streams io_;
  bool failed_ = false;
  bool closed_ = false;
  std::string reason_;
};

// Writes text to the listing's stream, all of it or fails with status 1.
int WriteAll(const Streams &io, const std::string &text) {
  OutputCheck output(io);
  std::fputs(text.c_str(), io.out);
  return output.Flushed() ? kExitListed : output.Report();
}

std::string VersionText(const kyv_host::PluginApi &api,
                        const std::string &library) {
  std::string text = std::string("quenrix-sessions ") + KYV_VERSION + "\n";
  PluginInfo info{};
  info.Size = sizeof info;
  if (api.GetPluginInfo(&info) == 0 || info.Name == nullptr ||
      info.Description == nullptr) {
    return text + "plug-in " + library + ": GetPluginInfo gave nothing\n";
  }
  return text + "plug-in " + library + ": " + info.Name + " (" +
         info.Description + "), " + std::to_string(info.Info1) + "/" +
         std::to_string(info.Info2) + "\n";
}

// Asks the library where the log is, and says where it looked.
int FindLogWithAutoSearch(const Streams &io, const kyv_host::PluginApi &api,
                          bool quiet, std::string *path) {
  InstallationRecord records[2] = {};
  api.AutoSearch(records);
  if (records[0].Found == 0) {
    return Fail(io, kExitNoInstallation,
                "no Quenrix installation found (looked for " +
                    RegistryKeySource(kRegistryKey) + ", value HomeDir)");
  }
  *path = Field(records[0].LogPath);
  if (quiet) return kExitListed;
  Tell(io.err, "found " + Field(records[0].Name) + " through " +
                   RegistryKeySource(kRegistryKey) + ": configuration " +
                   Field(records[0].ConfigPath) + ", log " + *path + " (" +
                   (records[0].LogEnabled != 0
                        ? "switched on in the configuration"
                        : "not switched on; the default file name") +
                   ")");
  return kExitListed;
}

std::string ShownName(const std::string &path) {
  return path == kStandardInput ? "standard input" : path;
}

// What the reports say of this run before its logs are read: when, and in
// which zone.
ReportContext ContextOfRun(const Settings &settings) {
  ReportContext context;
  context.has_made_at = true;
  context.made_at = int64_t(std::time(nullptr));
  context.zone = "UTC";
  context.silent_for = settings.silent_for;
  // A run without a log reads the history as its source.
  const bool with_logs = !settings.log_paths.empty() || settings.auto_search;
  if (!settings.db_path.empty() && with_logs && !settings.run_only) {
    context.history = settings.db_path;
  }
  if (settings.filter.zone == TimeZone::kLocal) {
    const char *tz = std::getenv("TZ");
    context.zone = tz != nullptr && *tz != '\0'
                       ? std::string("the log's own clock (TZ=") + tz + ")"
                       : "the log's own clock (the system's zone)";
  }
  return context;
}

int OpenLog(const Streams &io, const std::string &path, LogFile *file) {
  std::string reason;
  const OpenResult result = file->Open(path, &reason);
  // A signal that ended the wait in the open (a FIFO with no writer) is no
  // failure of the log's: the run ends as a followed log does.
  if (result != OpenResult::kOpened && g_stop_following != 0) {
    return kExitStopped;
  }
  switch (result) {
    case OpenResult::kOpened:
      return kExitListed;
    case OpenResult::kMissing:
      return Fail(io, kExitMissing, "cannot find " + path + ": " + reason);
    case OpenResult::kDirectory:
      return Fail(io, kExitDirectory, path + " is a directory, not a log file");
    case OpenResult::kUnreadable:
      break;
  }
  return Fail(io, kExitUnreadable, "cannot read " + path + ": " + reason);
}

// Tells the log's format; a compressed log cannot be followed (it is never
// appended to).
int RecogniseLog(const Streams &io, const std::string &path, bool follow,
                 LogFile *file) {
  std::string reason;
  if (!file->Recognise(&reason)) {
    return Fail(io, kExitUnreadable,
                "cannot read " + ShownName(path) + ": " + reason);
  }
  if (follow && file->compression() != Compression::kNone) {
    return Fail(io, kExitUsage,
                "--follow cannot follow " + ShownName(path) + ": it is " +
                    CompressionName(file->compression()) +
                    "-compressed, and a compressed log does not grow; list "
                    "it without --follow");
  }
  return kExitListed;
}

// The log as the walk reads it, with a call once the walk has listed all
// that the log held so far (before a followed log is waited for).
class SourceWithEnd : public ByteSource {
 public:
  SourceWithEnd(LogFile &file, std::function<void()> at_end)
      : file_(file), at_end_(std::move(at_end)) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    return file_.Read(buffer, size, count);
  }
  SourceEnd AtEnd() override {
    at_end_();
    return file_.StopRequested() ? SourceEnd::kEnd : file_.AtEnd();
  }
  bool StopRequested() const override { return file_.StopRequested(); }

 private:
  LogFile &file_;
  std::function<void()> at_end_;
};

// The logs of one run, walked one after the other; each log's sessions are
// held until its years are placed, and the logs are listed into one report
// in the order of their placed times, whatever order they were given in.
class Listing {
 public:
  // history: where --db adds the sessions, or null.
  // clock: the library's, read at now. view: the terminal view that takes
  // the sessions in place of the listing, or null.
  Listing(const Streams &io, const kyv_host::PluginApi &api,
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

  // Reads one log; follow: wait for it to grow at its end (the last log).
  // Returns the exit status of this log.
  int List(const std::string &path, bool follow);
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
};

Anchor Listing::AnchorOf(const LogFile &file, bool follow) const {
  if (settings_.has_end_date) return {AnchorKind::kEndDate, settings_.end_date};
  // A compressed log's header knows when it was written; its file's date
  // may be a copy's.
  if (int64_t written = 0; file.HeaderTime(&written)) {
    return {AnchorKind::kHeaderDate, written};
  }
  // A followed log is being written now.
  if (!follow && file.facts().kind == FileKind::kRegular) {
    return {AnchorKind::kFileDate, file.facts().modified};
  }
  return {AnchorKind::kToday, now_};
}

void Listing::PlaceAsInHistory(ReadLog *log) {
  // Earlier imports may have placed a stream or a copy in other years than
  // today or its file's date imply; their years are the ones to keep.
  constexpr int64_t kYearsLookedAt = 120;
  for (const YearPlacer::Probe &probe : log->placer->Probes()) {
    const std::string reading = FormatReading(probe.stamp);
    const int64_t year = DateOfDay(DayOf(probe.stamp)).year;
    std::vector<int64_t> found;
    std::vector<int64_t> leap_days;
    if (!history_->YearsOfStamp(std::string_view(reading).substr(5),
                                probe.remote, probe.end_first, probe.end_second,
                                year - kYearsLookedAt, year + 1, &found)) {
      return;  // the import that follows says why
    }
    // A library year without 29 February reads that day's stamps as 01.03.
    if (reading.compare(5, 5, "03-01") == 0) {
      if (!history_->YearsOfStamp(
              "02-29" + reading.substr(10), probe.remote, probe.end_first,
              probe.end_second, year - kYearsLookedAt, year + 1, &leap_days)) {
        return;
      }
      found.insert(found.end(), leap_days.begin(), leap_days.end());
    }
    if (found.empty()) continue;
    // The nearest to the year placed, the earlier of two as near.
    int64_t best = found.front();
    for (const int64_t y : found) {
      const int64_t distance = y > year ? y - year : year - y;
      const int64_t best_distance = best > year ? best - year : year - best;
      if (distance < best_distance || (distance == best_distance && y < best)) {
        best = y;
      }
    }
    if (best == year) return;
    log->placer->ShiftYears(best - year, &log->years);
    log->years.anchor = {AnchorKind::kHistory, InYear(probe.stamp, best)};
    return;
  }
}

void Listing::NoteTodaysAnchor(const LogYears &years) {
  // Nor is today an assumption for a log whose last session is of the last
  // day: it was written until today, whatever the year of a copy.
  if (!years.has_start ||
      years.last_start >= years.anchor.time - kSecondsPerDay) {
    return;
  }
  const int32_t offset = clock_->standard_offset();
  const bool today =
      years.anchor.kind == AnchorKind::kToday ||
      (years.anchor.kind == AnchorKind::kFileDate &&
       DayOf(years.anchor.time + offset) == DayOf(now_ + offset));
  if (!today) return;
  todays_logs_ += (todays_logs_.empty() ? "" : ", ") + years.log;
}

void Listing::Arrange() {
  current_.placer->Arrange(anchor_, &current_.years);
  // --end-date names the years itself.
  if (history_ != nullptr && anchor_.kind != AnchorKind::kEndDate) {
    PlaceAsInHistory(&current_);
  }
}

bool Listing::Emit(ReadLog *log) {
  context_.sources.push_back(
      {log->years.log,
       "years counted back from " + DescribeAnchor(log->years.anchor)});
  bool written = true;
  log->placer->Emit([&](const kyv_lister::Session &s) {
    if (overlap_.SeenBefore(s)) return true;
    report().Take(s);
    written = !output_.Failed();
    return written;
  });
  years_.push_back(log->years);
  // A followed log's first sessions are seen before it grows, and the word
  // on the years comes after them. A reader that closed the listing wanted
  // no more.
  if (!output_.Flushed()) return false;
  Say(RunBackMessage(log->years));
  return written;
}

void Listing::ListArranged(bool more_follow) {
  // In the order of their first placed start (then their last): rotated
  // copies given newest first (a shell's q.log*) list oldest first. A log
  // without a start keeps its place after them.
  std::stable_sort(arranged_.begin(), arranged_.end(),
                   [](const ReadLog &a, const ReadLog &b) {
                     if (a.years.has_start != b.years.has_start) {
                       return a.years.has_start;
                     }
                     if (!a.years.has_start) return false;
                     if (a.years.first_start != b.years.first_start) {
                       return a.years.first_start < b.years.first_start;
                     }
                     return a.years.last_start < b.years.last_start;
                   });
  for (std::size_t i = 0; i < arranged_.size(); ++i) {
    overlap_.StartFile(!more_follow && i + 1 == arranged_.size());
    if (!Emit(&arranged_[i])) break;
  }
  arranged_.clear();
}

void Listing::PlaceFollowed(LogFile &file) {
  if (placed_) return;
  placed_ = true;
  Arrange();
  ListArranged(true);
  overlap_.StartFile(true);
  if (!output_.Failed()) Emit(&current_);
  // A reader that closed the listing wants no more.
  if (output_.Failed()) file.RequestStop();
}

void Listing::Session(const SessionRecord &record, LogFile &file, bool follow) {
  if (!placed_) {
    current_.placer->Hold(record);
    return;
  }
  // A followed log's sessions after its end so far, each as it comes; none
  // once the listing cannot be written.
  if (output_.Failed()) return;
  LogYears &years = years_.back();
  const std::size_t run_backs = years.run_backs.size();
  const kyv_lister::Session session =
      current_.placer->Next(record, anchor_, &years);
  if (overlap_.SeenBefore(session)) return;
  report().Take(session);
  if (years.run_backs.size() != run_backs) Say(YearTurnMessage(years));
  if (follow) std::fflush(io_.out);
  if (output_.Failed()) file.RequestStop();
}

int Listing::List(const std::string &path, bool follow) {
  LogFile file;
  if (const int status = OpenLog(io_, path, &file); status != kExitListed) {
    if (status != kExitStopped) return status;
    report();  // the summary, of no session
    return kExitListed;
  }
  if (follow) {
    file.Follow(&g_stop_following);
    file.set_end_wait([this] { return output_.ReaderGone(); });
  }
  if (const int status = RecogniseLog(io_, path, follow, &file);
      status != kExitListed) {
    return status;
  }
  const std::string name = ShownName(path);
  // An import goes on where the last one of the same file ended; a
  // compressed log is read whole (its text cannot be entered midway).
  const FileFacts &facts = file.facts();
  const LogReading reading =
      read_on_ && !follow && facts.kind == FileKind::kRegular &&
              file.compression() == Compression::kNone &&
              history_->FindLog(facts.volume, facts.index, &continued_)
          ? JudgeLog(file, continued_)
          : LogReading::kWhole;
  if (reading == LogReading::kUnchanged) {
    Say(name +
        ": imported before, and nothing was appended since; not read again");
    report();
    return kExitListed;
  }
  uint64_t start = 0;
  if (reading == LogReading::kFrom && file.StartAt(continued_.resume)) {
    start = continued_.resume;
  }
  for (;;) {
    current_ = ReadLog{std::make_unique<YearPlacer>(clock_, settings_.charset),
                       LogYears{}};
    current_.years.log = name;
    placed_ = false;
    anchor_ = AnchorOf(file, follow);
    const int status = Walk(file, path, follow, start);
    if (follow) return status;
    // A compressed log's headers have been read by now.
    if (file.compression() != Compression::kNone) {
      anchor_ = AnchorOf(file, false);
    }
    if (read_whole_) {
      read_whole_ = false;
      Say(name +
          ": the years of what was appended do not follow on from the last "
          "import's; reading it whole");
      if (const int reopened = OpenLog(io_, path, &file);
          reopened != kExitListed) {
        return reopened == kExitStopped ? kExitListed : reopened;
      }
      start = 0;
      continue;
    }
    Arrange();
    NoteTodaysAnchor(current_.years);
    NoteMark(file, path, start);
    arranged_.push_back(std::move(current_));
    return status;
  }
}

bool Listing::WalkInRanges(LogFile &file, const std::string &path,
                           const WalkLimits &limits, WalkStats *stats) {
  const unsigned threads =
      settings_.threads != 0 ? settings_.threads : DefaultWalkThreads();
  // A compressed log's text is read in order alone.
  if (threads < 2 || path == kStandardInput ||
      file.facts().kind != FileKind::kRegular ||
      file.compression() != Compression::kNone) {
    return false;
  }
  const RangeOpener open = FileRangeOpener(path, file.facts());
  const std::vector<uint64_t> starts =
      ChooseRangeStarts(open, file.size(), threads);
  WalkStatus status = WalkStatus::kDone;
  uint64_t end = 0;
  if (starts.size() < 2 ||
      !kyv_lister::WalkInRanges(open, starts, api_.GetItem, api_.TestBlock,
                                limits, current_.placer.get(), stats, &status,
                                &end)) {
    return false;
  }
  file.CountReadElsewhere(end);
  return true;
}

void Listing::NoteMark(LogFile &file, const std::string &path, uint64_t start) {
  LogMark mark;
  // A compressed log's marks would be of its text, not of its file's bytes.
  if (!remember_ || !walked_to_end_ ||
      file.compression() != Compression::kNone ||
      !MarkAfterWalk(file, start, walk_stats_, &mark)) {
    return;
  }
  mark.has_last =
      current_.placer->LastPlaced(&mark.last_stamp, &mark.last_offset);
  if (!mark.has_last && start != 0 && continued_.has_last) {
    mark.has_last = true;
    mark.last_stamp = continued_.last_stamp;
    mark.last_offset = continued_.last_offset;
  }
  marks_.push_back(mark);
  mark_paths_.push_back(path);
}

int Listing::Walk(LogFile &file, const std::string &path, bool follow,
                  uint64_t start) {
  walked_to_end_ = false;
  // The progress line never shares a terminal with the listing.
  Progress progress(!settings_.quiet && StandardErrorIsTerminal() &&
                        !StandardOutputIsTerminal(),
                    file.size());
  file.set_on_progress(
      [&progress](std::uintmax_t done) { progress.Update(done); });
  WalkLimits limits;
  if (settings_.block_size != 0) limits.block_size = settings_.block_size;
  const std::string name = ShownName(path);
  // Only a log's first bytes are judged by TestBlock.
  TestBlockFunction test_block = start == 0 ? api_.TestBlock : nullptr;
  if (start != 0) {
    Say(name + ": read from byte " + std::to_string(start) +
        ", where the last import of it ended");
  }
  WalkStats stats;
  WalkStatus status;
  // The years are placed before any session of the log is listed: at the
  // end of what the log holds (a followed log's sessions after that follow
  // the year of the one before).
  SourceWithEnd source(file, [&] {
    progress.Finish();
    if (follow) PlaceFollowed(file);
  });
  // A whole regular file, large enough, is walked in ranges on several
  // threads.
  const bool in_ranges =
      !follow && start == 0 && WalkInRanges(file, path, limits, &stats);
  if (in_ranges) {
    status = WalkStatus::kDone;
    if (source.AtEnd() == SourceEnd::kChanged) status = WalkStatus::kChanged;
  }
  while (!in_ranges) {
    status = WalkLog(
        source, api_.GetItem, test_block, limits,
        [&](const SessionRecord &record) { Session(record, file, follow); },
        &stats);
    if (status != WalkStatus::kRestarted) break;
    // A rotated log starts empty or with a line being written: only the
    // first file is judged by TestBlock. Its sessions are today's.
    test_block = nullptr;
    current_.placer->Restart();
    anchor_ = {AnchorKind::kToday, int64_t(std::time(nullptr))};
    Say(name + " " + file.change() + "; reading it from the start");
  }
  progress.Finish();
  // A walk that ends without reaching the end (a read error) lists what it
  // found.
  if (follow) PlaceFollowed(file);
  // The years a walk of the whole log would give what was appended must go
  // on from the last session already in the history; else it is read
  // whole, and nothing more is said of this walk.
  if (!follow && start != 0 && continued_.has_last &&
      !current_.placer->Continues(anchor_, continued_.last_stamp)) {
    read_whole_ = true;
    return kExitListed;
  }
  walk_stats_ = stats;
  walked_to_end_ = status == WalkStatus::kDone;
  switch (status) {
    case WalkStatus::kDone:
    case WalkStatus::kRestarted:
      break;
    case WalkStatus::kStopped:
      return kExitOutputFailed;
    case WalkStatus::kEmpty:
      if (follow) break;
      // A quiet run says so only when every log was empty.
      if (settings_.quiet) {
        empty_logs_ += (empty_logs_.empty() ? "" : ", ") + name;
        return kExitEmpty;
      }
      return Fail(io_, kExitEmpty, name + " is empty");
    case WalkStatus::kNotALog:
      return Fail(io_, kExitNotALog,
                  name +
                      " is not a Quenrix log (TestBlock "
                      "found no stamped line in its first "
                      "MiB)");
    case WalkStatus::kReadError:
      return Fail(io_, kExitUnreadable,
                  "cannot read " + name + ": " + file.read_error());
    case WalkStatus::kBadPosition:
      return Fail(io_, kExitLibrary,
                  "the library's GetItem answered with a position outside "
                  "the text it was given");
    case WalkStatus::kChanged:
      report();
      return Fail(io_, kExitLogChanged,
                  name + " " + file.change() + "; its listing is partial");
  }
  report();
  if (stats.incomplete != 0 && !follow) {
    Say(name + " ends inside a line (" + std::to_string(stats.incomplete) +
        " bytes without a line feed), left out until it is complete");
  }
  return kExitListed;
}

int Listing::Finish(int status) {
  if (!output_.Failed()) ListArranged(false);
  if (!todays_logs_.empty() && !output_.Failed()) {
    // --end-date names one log's date, so with several the advice is to
    // list that log alone: the option itself would be refused.
    const bool several = settings_.log_paths.size() > 1;
    Say("the years of " + todays_logs_ + " are counted back from today, " +
        FormatReading(now_).substr(0, 10) +
        " (a stream's date, or the file's); for a log that ended earlier (a "
        "copy, an archive), " +
        (several ? "list it alone with --end-date YYYY-MM-DD, the date of its "
                   "last line"
                 : "give the date of its last line with --end-date "
                   "YYYY-MM-DD"));
  }
  if (report_ && !output_.Failed()) report_->Finish();
  if (!output_.Flushed()) return output_.Report();
  std::string message;
  if (const int failure = report_ ? report_->Failure(&message) : kExitListed;
      failure != kExitListed) {
    return Fail(io_, failure, message);
  }
  if (status == kExitListed && report_ && report_->alerts_fired() != 0) {
    return kExitAlerts;
  }
  return status;
}

// The run's start as the listing's clock reads it: UTC, or with --local the
// log's own clock (the library's zone; UTC without the library).
WallSeconds NowOnListingClock(const Settings &settings, LibraryClock *clock,
                              int64_t now) {
  if (settings.filter.zone != TimeZone::kLocal || clock == nullptr) return now;
  return clock->StampOf(now).wall;
}

int HistoryFailure(const Streams &io, HistoryStatus status,
                   const std::string &message) {
  return Fail(io,
              status == HistoryStatus::kNotAHistory      ? kExitNotAHistory
              : status == HistoryStatus::kForeignJournal ? kExitForeignJournal
                                                         : kExitHistoryFailed,
              message);
}

// --db without a log: the sessions of the database alone, through the same
// filters and reports. The library is needed only for the stamps of a
// history of version 1; without it such a history is refused.
int ListHistory(const Streams &io, const Settings &settings) {
  const int64_t now = int64_t(std::time(nullptr));
  kyv_host::PluginApi api;
  std::string library;
  std::string error;
  std::unique_ptr<LibraryClock> clock;
  if (kyv_host::LoadPluginBesideProgram(&api, &library, &error)) {
    clock = std::make_unique<LibraryClock>(api.GetDateTime, now);
  }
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
  ReportChain report(resolved, nullptr, io.out, &context);
  OutputCheck output(io);
  if (!history->ReadAll(&report)) {
    return Fail(io, kExitHistoryFailed, history->error());
  }
  report.Finish();
  if (!output.Flushed()) return output.Report();
  const int failure = report.Failure(&error);
  if (failure != kExitListed) return Fail(io, failure, error);
  return report.alerts_fired() != 0 ? kExitAlerts : kExitListed;
}

// No LOG, and standard input a terminal: one line, which names an option
// that took what looks like the log.
std::string NoLogMessage(const Settings &settings) {
  std::string message = "no LOG given, and standard input is a terminal";
  for (const auto &[option, path] :
       {std::pair<const char *, const std::string &>{"--html",
                                                     settings.html_path},
        {"--metrics", settings.metrics_path}}) {
    if (LooksLikeLogName(path)) {
      message += std::string("; ") + option + " took " + path +
                 ", which looks like a log: name the file after " + option +
                 ", then the log";
      break;
    }
  }
  return message + " (see --help)";
}

// The logs to list, or an exit status other than kExitListed.
int ChooseLogs(const Streams &io, const kyv_host::PluginApi &api,
               const Settings &settings, std::vector<std::string> *paths) {
  *paths = settings.log_paths;
  if (settings.auto_search) {
    std::string path;
    const int status = FindLogWithAutoSearch(io, api, settings.quiet, &path);
    paths->assign(1, path);
    return status;
  }
  if (paths->empty()) {
    if (StandardInputIsTerminal())
      return Fail(io, kExitUsage, NoLogMessage(settings));
    paths->assign(1, kStandardInput);
  }
  return kExitListed;
}

// Whether the file at path begins with a compressed format's magic: such a
// file is never appended to, so it is never the one followed.
bool IsCompressedFile(const std::string &path) {
  std::string reason;
  bool missing = false;
  std::FILE *file = OpenForReading(path, &reason, &missing);
  if (file == nullptr) return false;
  char magic[kMagicBytes];
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  return CompressionOf(std::string_view(magic, got)) != Compression::kNone;
}

// With --follow, the log followed is the plain one written last (of equal
// dates, the last given), so that a shell's q.log*, newest first, follows
// q.log and not a rotated copy; the others keep their order. Only files
// have a date to go by: with a stream or a FIFO among them, or no plain
// file, the order given holds.
void PutFollowedLast(std::vector<std::string> *paths) {
  std::size_t newest = paths->size();
  int64_t newest_modified = 0;
  for (std::size_t i = 0; i < paths->size(); ++i) {
    std::string reason;
    const FileFacts facts = (*paths)[i] == kStandardInput
                                ? FileFacts{}
                                : LookUpPath((*paths)[i], &reason);
    if (facts.kind != FileKind::kRegular) return;
    if (IsCompressedFile((*paths)[i])) continue;
    if (newest == paths->size() || facts.modified >= newest_modified) {
      newest = i;
      newest_modified = facts.modified;
    }
  }
  if (newest == paths->size()) return;
  std::rotate(paths->begin() + std::ptrdiff_t(newest),
              paths->begin() + std::ptrdiff_t(newest) + 1, paths->end());
}

// Lists the logs into the reports, or into view when not null.
int ListLogs(const Streams &io, const kyv_host::PluginApi &api,
             Settings settings, std::vector<std::string> paths,
             SessionSink *view, PageServer *server = nullptr) {
  std::string error;
  const bool follow_last = settings.follow;
  if (follow_last) {
    PutFollowedLast(&paths);
    StopOnSignals(&g_stop_following);
  }
  const int64_t now = int64_t(std::time(nullptr));
  LibraryClock clock(api.GetDateTime, now);
  if (!ResolveDates(NowOnListingClock(settings, &clock, now), &settings,
                    &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  std::unique_ptr<History> history;
  if (!settings.db_path.empty()) {
    // A followed log's sessions go in as they come.
    HistoryLimits limits = HistoryLimitsOfRun(&clock);
    if (follow_last) limits.batch = 1;
    const HistoryStatus opened = OpenHistory(
        settings.db_path, HistoryMode::kAdd, limits, &history, &error);
    if (opened != HistoryStatus::kOpened) {
      return HistoryFailure(io, opened, error);
    }
    if (history->upgraded() != 0 && !settings.quiet) {
      Tell(io.err, settings.db_path + ": upgraded the history to schema " +
                       std::to_string(kHistorySchemaVersion) + " (" +
                       std::to_string(history->upgraded()) +
                       " sessions), each stamp read from its UTC start in " +
                       StampZone());
    }
    if (history->remotes_converted() != 0 && !settings.quiet) {
      Tell(io.err,
           settings.db_path + ": upgraded the history to schema " +
               std::to_string(kHistorySchemaVersion) + ": the remotes of " +
               std::to_string(history->remotes_converted()) +
               " sessions, stored as the log's 8-bit bytes, were read as "
               "Latin-1 and are stored as UTF-8 (this run reads its logs as " +
               CharsetName(settings.charset) + ", --charset)");
    }
    if (history->new_year_repaired() != 0 && !settings.quiet) {
      std::fprintf(
          io.err,
          "quenrix-sessions: %s: %llu sessions over New Year's midnight had "
          "their end a year early; set right (%llu of them were there "
          "already, and kept once)\n",
          settings.db_path.c_str(),
          static_cast<unsigned long long>(history->new_year_repaired()),
          static_cast<unsigned long long>(history->new_year_merged()));
    }
  }
  Listing listing(io, api, settings, history.get(), &clock, now, view, server);
  int status = kExitListed;
  bool empty_only = true;  // no log so far had a byte
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const bool last = i + 1 == paths.size();
    const int file_status = listing.List(paths[i], last && follow_last);
    if (listing.output_failed() || g_stop_following != 0) break;
    // A library that misbehaves is not asked about the other logs; those
    // read before are listed.
    if (file_status == kExitLibrary) {
      status = file_status;
      empty_only = false;
      break;
    }
    // An empty log (the current one just after a rotation, say) is told
    // but fails the run only when no log had anything.
    if (file_status == kExitEmpty) continue;
    empty_only = false;
    if (status == kExitListed) status = file_status;
  }
  if (empty_only && status == kExitListed && g_stop_following == 0) {
    status = kExitEmpty;
    // A quiet run told no empty log so far.
    if (settings.quiet) Fail(io, status, listing.empty_logs() + " is empty");
  }
  status = listing.Finish(status);
  // Each log's mark once its sessions are all in: a run that fails or
  // stops before then reads them again next time.
  if (history && history->error().empty() && !listing.output_failed() &&
      g_stop_following == 0 &&
      !history->RememberLogs(listing.marks(), listing.mark_paths(), now) &&
      status == kExitListed) {
    status = Fail(io, kExitHistoryFailed, history->error());
  }
  if (history && !settings.quiet) {
    Tell(io.err, settings.db_path + ": " + std::to_string(history->added()) +
                     " added, " + std::to_string(history->already_there()) +
                     " already there");
  }
  return status;
}

// --top: the view takes the terminal, and the run's messages wait in a
// file until the terminal is given back.
int ListLogsOnTopView(const Streams &io, const kyv_host::PluginApi &api,
                      const Settings &settings,
                      const std::vector<std::string> &paths) {
  StopOnSignals(&g_stop_following);
  std::string error;
  std::unique_ptr<Terminal> terminal = OpenTerminal(&error);
  if (!terminal) return Fail(io, kExitOutputFailed, error);
  std::string logs;
  for (const std::string &path : paths) {
    logs += (logs.empty() ? "" : ", ") + ShownName(path);
  }
  std::FILE *held = std::tmpfile();
  const Streams quiet_io{io.out, held != nullptr ? held : io.err};
  std::unique_ptr<TopView> view = MakeTopView(
      std::move(terminal), settings.filter.zone, logs, StopAsIfInterrupted);
  const int status = ListLogs(quiet_io, api, settings, paths, view.get());
  view.reset();
  if (held != nullptr) {
    std::rewind(held);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;) {
      std::fwrite(buffer, 1, n, io.err);
    }
    std::fclose(held);
  }
  return status;
}

// --serve: the server listens before any log is read, so that an address
// it cannot have is told at once.
int ListLogsServed(const Streams &io, const kyv_host::PluginApi &api,
                   const Settings &settings,
                   const std::vector<std::string> &paths) {
  StopOnSignals(&g_stop_following);
  std::string error;
  std::unique_ptr<PageServer> server = StartPageServer(
      settings.serve_host, settings.serve_port, ServerLimits{}, &error);
  if (!server) return Fail(io, kExitOutputFailed, error);
  if (!settings.quiet) {
    std::fprintf(io.err, "quenrix-sessions: serving the report at %s\n",
                 server->url().c_str());
    std::fflush(io.err);
  }
  return ListLogs(io, api, settings, paths, nullptr, server.get());
}

}  // namespace

int RunLister(const std::vector<std::string> &args, std::FILE *out,
              std::FILE *err) {
  const Streams io{out, err};
  std::vector<const char *> argv;
  for (const std::string &arg : args) argv.push_back(arg.c_str());
  Settings settings;
  std::string error;
  if (!ParseOptions(int(argv.size()), argv.data(), &settings, &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  if (settings.help) return WriteAll(io, UsageText());
  if (!OutputFilesReplaceable(settings, &error)) {
    return Fail(io, kExitUsage, error + " (see --help)");
  }
  const bool history_alone = !settings.db_path.empty() &&
                             settings.log_paths.empty() &&
                             !settings.auto_search;
  if (history_alone) return ListHistory(io, settings);

  kyv_host::PluginApi api;
  std::string library;
  if (!kyv_host::LoadPluginBesideProgram(&api, &library, &error)) {
    return Fail(io, kExitLibrary, error);
  }
  if (settings.version) return WriteAll(io, VersionText(api, library));

  std::vector<std::string> paths;
  if (const int status = ChooseLogs(io, api, settings, &paths);
      status != kExitListed) {
    return status;
  }
  if (settings.top) return ListLogsOnTopView(io, api, settings, paths);
  if (settings.serve) return ListLogsServed(io, api, settings, paths);
  return ListLogs(io, api, settings, paths, nullptr);
}

}  // namespace kyv_lister
