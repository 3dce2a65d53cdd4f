#include <algorithm>
#include <system_error>
#include <utility>

#include "lister/command/run_logs.h"
#include "lister/reading/parallel_walk.h"

namespace kyv_lister {
namespace {

// A log's file as a walk ahead reads it: it stops once the run has ended.
class AheadSource : public ByteSource {
 public:
  AheadSource(LogFile &file, const std::atomic<bool> &stop)
      : file_(file), stop_(stop) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    return file_.Read(buffer, size, count);
  }
  SourceEnd AtEnd() override { return file_.AtEnd(); }
  bool StopRequested() const override {
    return stop_.load(std::memory_order_relaxed);
  }

 private:
  LogFile &file_;
  const std::atomic<bool> &stop_;
};

// A log walked ahead is one that List walks whole on one thread: a regular
// file with bytes, too small for ranges.
bool WalkedAheadByList(const FileFacts &facts) {
  return facts.kind == FileKind::kRegular && facts.size != 0 &&
         facts.size < 2 * kLeastRangeBytes;
}

}  // namespace

RunLogs::~RunLogs() {
  ahead_stop_.store(true, std::memory_order_relaxed);
  for (std::thread &thread : ahead_threads_) thread.join();
}

void RunLogs::WalkAhead(const std::vector<std::string> &paths) {
  // A history may have read a log before: it goes on where that read ended.
  if (Threads() < 2 || paths.size() < 2 || read_on_) return;
  for (const std::string &path : paths) {
    if (path == kStandardInput) continue;
    std::string reason;
    if (!WalkedAheadByList(LookUpPath(path, &reason))) continue;
    ahead_.push_back(WalkedAhead{});
    ahead_.back().path = path;
  }
  if (ahead_.size() < 2) {
    ahead_.clear();
    return;
  }
  const std::size_t threads = std::min<std::size_t>(Threads(), ahead_.size());
  try {
    for (std::size_t t = 0; t < threads; ++t) {
      ahead_threads_.emplace_back([this] {
        for (;;) {
          WalkedAhead *ahead = nullptr;
          {
            const std::lock_guard<std::mutex> lock(ahead_mutex_);
            if (ahead_next_ == ahead_.size() ||
                ahead_stop_.load(std::memory_order_relaxed)) {
              return;
            }
            ahead = &ahead_[ahead_next_++];
          }
          WalkLogAhead(ahead);
          {
            const std::lock_guard<std::mutex> lock(ahead_mutex_);
            ahead->done = true;
          }
          ahead_done_.notify_all();
        }
      });
    }
  } catch (const std::system_error &) {
    // No thread to spare: List walks the logs none has taken.
  }
}

void RunLogs::WalkLogAhead(WalkedAhead *ahead) {
  LogFile file;
  std::string reason;
  if (file.Open(ahead->path, &reason) != OpenResult::kOpened ||
      !file.Recognise(&reason) || file.compression() != Compression::kNone ||
      !WalkedAheadByList(file.facts())) {
    return;
  }
  ahead->facts = file.facts();
  ahead->placer = std::make_unique<YearPlacer>(clock_, settings_.charset);
  WalkLimits limits;
  if (settings_.block_size != 0) limits.block_size = settings_.block_size;
  AheadSource source(file, ahead_stop_);
  YearPlacer &placer = *ahead->placer;
  const WalkStatus status = WalkLog(
      source, api_.GetItem, api_.TestBlock, limits,
      [&placer](const SessionRecord &record) { placer.Hold(record); },
      &ahead->stats);
  ahead->end = file.read_to();
  // Any other end is List's to tell, walking the log itself.
  ahead->usable = status == WalkStatus::kDone;
  if (!ahead->usable) ahead->placer.reset();
}

bool RunLogs::TakeWalkedAhead(LogFile &file, const std::string &path,
                              WalkStats *stats) {
  WalkedAhead *ahead = nullptr;
  for (WalkedAhead &candidate : ahead_) {
    if (!candidate.taken && candidate.path == path) {
      ahead = &candidate;
      break;
    }
  }
  if (ahead == nullptr) return false;
  ahead->taken = true;
  {
    std::unique_lock<std::mutex> lock(ahead_mutex_);
    // A log no thread has taken yet is walked here.
    const std::size_t index = std::size_t(ahead - ahead_.data());
    if (index >= ahead_next_) {
      // Nor are the ones before it, if any are asked for.
      for (; ahead_next_ <= index; ++ahead_next_) {
        ahead_[ahead_next_].done = true;
      }
      return false;
    }
    ahead_done_.wait(lock, [ahead] { return ahead->done; });
  }
  const FileFacts &facts = file.facts();
  // The file must be the one walked, as it was then.
  if (!ahead->usable || file.compression() != Compression::kNone ||
      !SameFile(ahead->facts, facts) || ahead->facts.size != facts.size ||
      ahead->facts.modified != facts.modified) {
    ahead->placer.reset();
    return false;
  }
  current_.placer = std::move(ahead->placer);
  *stats = ahead->stats;
  file.CountReadElsewhere(ahead->end);
  return true;
}

}  // namespace kyv_lister
