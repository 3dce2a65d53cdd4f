#include <algorithm>
#include <string_view>

#include "lister/command/run_logs.h"
#include "lister/common/formatting.h"
#include "lister/reading/parallel_emit.h"
#include "lister/reading/parallel_walk.h"

namespace kyv_lister {

Anchor RunLogs::AnchorOf(const LogFile &file, bool follow) const {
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

void RunLogs::PlaceAsInHistory(ReadLog *log) {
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

void RunLogs::NoteTodaysAnchor(const LogYears &years) {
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

bool RunLogs::HeldFailed(const ReadLog &log) {
  const std::string error = log.placer->held_error();
  if (error.empty()) return false;
  if (held_error_.empty()) held_error_ = log.years.log + ": " + error;
  marks_.clear();
  mark_paths_.clear();
  return true;
}

void RunLogs::Arrange() {
  YearPlacer &placer = *current_.placer;
  // A large log's run-backs are looked for in shares, on threads.
  placer.Arrange(anchor_, &current_.years,
                 placer.ShareStarts(SharedThreads(placer.held(), Threads())));
  // --end-date names the years itself.
  if (history_ != nullptr && anchor_.kind != AnchorKind::kEndDate) {
    PlaceAsInHistory(&current_);
  }
}

bool RunLogs::Emit(ReadLog *log) {
  context_.sources.push_back(
      {log->years.log,
       "years counted back from " + DescribeAnchor(log->years.anchor)});
  bool written = true;
  if (const unsigned threads = SharedThreads(log->placer->held(), Threads());
      threads > 1) {
    // A large log's sessions are made in shares on threads, and listed in
    // order.
    written = EmitInShares(log->placer.get(), &overlap_, &report(), threads,
                           [this] { return !output_.Failed(); });
  } else {
    log->placer->Emit([&](const kyv_lister::Session &s) {
      if (overlap_.SeenBefore(s)) return true;
      report().Take(s);
      written = !output_.Failed();
      return written;
    });
  }
  if (HeldFailed(*log)) return false;
  years_.push_back(log->years);
  years_at_ = years_.size() - 1;
  // A followed log's first sessions are seen before it grows, and the word
  // on the years comes after them. A reader that closed the listing wanted
  // no more.
  if (report_) report_->Flush();
  if (!output_.Flushed()) return false;
  Say(RunBackMessage(log->years));
  return written;
}

void RunLogs::ListArranged(bool more_follow) {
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

void RunLogs::PlaceFollowed(LogFile &file) {
  if (placed_) return;
  placed_ = true;
  Arrange();
  ListArranged(true);
  overlap_.StartFile(last_followed_);
  if (!output_.Failed() && held_error_.empty()) Emit(&current_);
  // A reader that closed the listing wants no more, nor does a run that
  // lost a log's sessions.
  if (output_.Failed() || !held_error_.empty()) file.RequestStop();
}

void RunLogs::Session(const SessionRecord &record, LogFile &file, bool follow) {
  if (!placed_) {
    current_.placer->Hold(record);
    return;
  }
  // A followed log's sessions after its end so far, each as it comes; none
  // once the listing cannot be written.
  if (output_.Failed()) return;
  LogYears &years = years_[years_at_];
  const std::size_t run_backs = years.run_backs.size();
  const kyv_lister::Session session =
      current_.placer->Next(record, anchor_, &years);
  if (overlap_.SeenBefore(session)) return;
  report().Take(session);
  if (years.run_backs.size() != run_backs) Say(YearTurnMessage(years));
  if (follow) std::fflush(io_.out);
  if (output_.Failed()) file.RequestStop();
}

int RunLogs::Finish(int status) {
  if (!output_.Failed() && held_error_.empty()) ListArranged(false);
  // The sessions listed so far are right; the rest of the run is not made.
  if (!held_error_.empty()) {
    std::fflush(io_.out);
    return Fail(io_, kExitHeldFailed, held_error_);
  }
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

}  // namespace kyv_lister
