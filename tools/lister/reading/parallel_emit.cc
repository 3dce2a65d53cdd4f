#include "lister/reading/parallel_emit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kyv_lister {
namespace {

// A share's sessions for a sink that cannot fork: kept, and taken by the
// sink itself in order.
class KeptSessions : public SessionSink {
 public:
  void Take(const Session &session) override { sessions.push_back(session); }
  std::vector<Session> sessions;
};

// Sessions per share: a fork's share is large enough to repay its fork
// and join, and small enough that the shares waiting to be joined (their
// lines, with the text listing) stay some tens of MB at any log size; a
// kept share small enough to stay in the cache until taken.
constexpr std::size_t kLeastForkShare = std::size_t{1} << 12;
constexpr std::size_t kMostForkShare = std::size_t{1} << 13;
constexpr std::size_t kKeptShare = std::size_t{1} << 12;

struct Share {
  std::size_t first = 0;
  std::size_t end = 0;
  std::unique_ptr<SessionSink> fork;
  KeptSessions *kept = nullptr;  // the fork, when it only keeps
  std::vector<SessionKey> overlap_kept;
  bool made = false;
};

class SharedEmission {
 public:
  SharedEmission(YearPlacer *placer, OverlapFilter *overlap, SessionSink *sink,
                 unsigned threads)
      : placer_(placer), overlap_(overlap), sink_(sink) {
    std::unique_ptr<SessionSink> fork = sink->Fork();
    forks_ = fork != nullptr;
    const std::size_t held = placer->held();
    const std::size_t size =
        forks_ ? std::clamp<std::size_t>(held / (4 * std::size_t{threads}),
                                         kLeastForkShare, kMostForkShare)
               : kKeptShare;
    shares_.resize((held + size - 1) / size);
    for (std::size_t k = 0; k < shares_.size(); ++k) {
      shares_[k].first = k * size;
      shares_[k].end = std::min(held, (k + 1) * size);
    }
    // Each made share waits to be joined, holding its sessions or their
    // text: a few more than the threads, so that none of them waits long.
    // Kept sessions are taken one by one here, slower than they are made:
    // one more than the threads keeps this thread busy.
    threads_ = std::max<std::size_t>(
        1, std::min<std::size_t>(threads, shares_.size()));
    window_ = forks_ ? threads_ + threads_ / 2 + 1 : threads_ + 1;
    const std::size_t ahead = std::min(window_, shares_.size());
    for (std::size_t k = 0; k < ahead; ++k) {
      Prepare(k, k == 0 ? std::move(fork) : nullptr);
    }
  }

  bool Run(const std::function<bool()> &go_on) {
    std::vector<std::thread> workers;
    try {
      for (std::size_t t = 0; t < threads_; ++t) {
        workers.emplace_back([this] { Work(); });
      }
    } catch (const std::system_error &) {
      // Fewer threads: this one makes the shares none has taken.
    }
    bool going = true;
    for (std::size_t k = 0; k < shares_.size() && going; ++k) {
      WaitForShare(k);
      going = JoinShare(&shares_[k], go_on);
      if (going && k + window_ < shares_.size()) {
        Prepare(k + window_, nullptr);
      }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread &worker : workers) worker.join();
    return going;
  }

 private:
  // Gives share k its fork (fork, or a new one), on this thread.
  void Prepare(std::size_t k, std::unique_ptr<SessionSink> fork) {
    if (!fork && forks_) fork = sink_->Fork();
    Share &share = shares_[k];
    if (!fork) {
      auto kept = std::make_unique<KeptSessions>();
      kept->sessions.reserve(share.end - share.first);
      share.kept = kept.get();
      fork = std::move(kept);
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      share.fork = std::move(fork);
      ++prepared_;
    }
    changed_.notify_all();
  }

  void Make(Share *share) {
    placer_->EmitShare(share->first, share->end, [&](const Session &session) {
      if (overlap_->SeenBefore(session, &share->overlap_kept)) return true;
      share->fork->Take(session);
      return !stopping_fast_.load(std::memory_order_relaxed);
    });
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] {
        return stopping_ || next_ == shares_.size() || next_ < prepared_;
      });
      if (stopping_ || next_ == shares_.size()) return;
      Share &share = shares_[next_++];
      lock.unlock();
      Make(&share);
      lock.lock();
      share.made = true;
      changed_.notify_all();
    }
  }

  // Until share k is made; made here when no thread has taken it.
  void WaitForShare(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return shares_[k].made || next_ == k; });
    if (shares_[k].made) return;
    ++next_;
    lock.unlock();
    Make(&shares_[k]);
    lock.lock();
    shares_[k].made = true;
  }

  bool JoinShare(Share *share, const std::function<bool()> &go_on) {
    overlap_->Keep(std::move(share->overlap_kept));
    bool going = true;
    if (share->kept != nullptr) {
      for (const Session &session : share->kept->sessions) {
        sink_->Take(session);
        going = go_on();
        if (!going) break;
      }
    } else {
      sink_->Join(*share->fork);
      going = go_on();
    }
    share->fork.reset();
    share->kept = nullptr;
    if (!going) stopping_fast_.store(true, std::memory_order_relaxed);
    return going;
  }

  YearPlacer *placer_;
  OverlapFilter *overlap_;
  SessionSink *sink_;
  bool forks_ = false;
  std::vector<Share> shares_;
  std::size_t threads_ = 1;
  std::size_t window_ = 1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t prepared_ = 0;  // shares given their forks
  std::size_t next_ = 0;      // the next share for a thread to make
  bool stopping_ = false;
  std::atomic<bool> stopping_fast_{false};  // read as each session is made
};

}  // namespace

unsigned SharedThreads(std::size_t held, unsigned threads) {
  return unsigned(std::clamp<std::size_t>(held / kLeastSharedSessions, 1,
                                          std::max(threads, 1u)));
}

bool EmitInShares(YearPlacer *placer, OverlapFilter *overlap, SessionSink *sink,
                  unsigned threads, const std::function<bool()> &go_on) {
  bool going = true;
  if (placer->held() != 0) {
    SharedEmission emission(placer, overlap, sink, threads);
    going = emission.Run(go_on);
  }
  placer->Forget();
  return going;
}

}  // namespace kyv_lister
