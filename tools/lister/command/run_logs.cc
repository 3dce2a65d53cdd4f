#include "lister/command/run_logs.h"

#include <ctime>
#include <functional>
#include <thread>
#include <utility>

#include "lister/command/log_opening.h"
#include "lister/command/progress.h"
#include "lister/platform/console.h"
#include "lister/reading/parallel_walk.h"

namespace kyv_lister {

namespace {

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

}  // namespace

void RunLogs::SwapFollowed(Followed *kept) {
  std::swap(current_, kept->current);
  std::swap(anchor_, kept->anchor);
  std::swap(placed_, kept->placed);
  std::swap(last_followed_, kept->last_followed);
  std::swap(years_at_, kept->years_at);
  std::swap(continued_, kept->continued);
  std::swap(walk_stats_, kept->walk_stats);
  std::swap(walked_to_end_, kept->walked_to_end);
  std::swap(read_whole_, kept->read_whole);
}

std::vector<int> RunLogs::FollowAll(const std::vector<std::string> &paths) {
  std::vector<int> statuses(paths.size(), kExitListed);
  std::vector<std::thread> walks;
  std::unique_lock<std::mutex> held(baton_);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    walks.emplace_back([this, &paths, &statuses, i] {
      std::unique_lock<std::mutex> mine(baton_);
      Followed kept;
      bool waited = false;
      // The next log is read once this one first waits (or ends): the logs
      // are read to their ends so far in the order given.
      const auto tell_waiting = [this, &waited] {
        if (waited) return;
        waited = true;
        ++walks_waiting_;
        turns_.notify_all();
      };
      give_up_ = [this, &kept, tell_waiting] {
        tell_waiting();
        SwapFollowed(&kept);
        baton_.unlock();
      };
      take_ = [this, &kept] {
        baton_.lock();
        SwapFollowed(&kept);
      };
      last_followed_ = i + 1 == paths.size();
      statuses[i] = List(paths[i], true);
      // A last log that could not be placed still ends the keeping of the
      // sessions for the logs after it (once more does no harm).
      if (last_followed_) overlap_.StartFile(true);
      tell_waiting();
    });
    turns_.wait(held, [this, i] { return walks_waiting_ > i; });
  }
  held.unlock();
  for (std::thread &walk : walks) walk.join();
  return statuses;
}

int RunLogs::List(const std::string &path, bool follow) {
  LogFile file;
  if (const int status = OpenLog(io_, path, &file); status != kExitListed) {
    if (status != kExitStopped) return status;
    report();  // the summary, of no session
    return kExitListed;
  }
  if (follow) {
    file.Follow(&g_stop_following);
    file.set_end_wait([this] { return output_.ReaderGone(); });
    if (give_up_) file.set_wait_turns(std::move(give_up_), std::move(take_));
    give_up_ = nullptr;
    take_ = nullptr;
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
    if (HeldFailed(current_)) {
      const std::string failure = std::move(held_error_);
      held_error_.clear();
      return Fail(io_, kExitHeldFailed, failure);
    }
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

unsigned RunLogs::Threads() const {
  return settings_.threads != 0 ? settings_.threads : DefaultWalkThreads();
}

bool RunLogs::WalkInRanges(LogFile &file, const std::string &path,
                           const WalkLimits &limits, WalkStats *stats) {
  const unsigned threads = Threads();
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

void RunLogs::NoteMark(LogFile &file, const std::string &path, uint64_t start) {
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

int RunLogs::Walk(LogFile &file, const std::string &path, bool follow,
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
  // A whole regular file is walked ahead (a small one, among several
  // logs), or in ranges on several threads (a large one).
  const bool in_ranges = !follow && start == 0 &&
                         (TakeWalkedAhead(file, path, &stats) ||
                          WalkInRanges(file, path, limits, &stats));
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

}  // namespace kyv_lister
