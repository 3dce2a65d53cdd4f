// The terminal view's drawing, on a terminal of the test's: the first
// screen at once, at most five a second however fast sessions come, a new
// size redrawn at once, q passed on once, and the terminal given back at
// Finish().
#include "lister/live/top_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lister/common/session.h"
#include "records.h"

namespace {

using kyv_lister::Terminal;
using kyv_lister::TerminalEvent;
using kyv_lister::TerminalSize;

// What the view did to the terminal; the test sends it keys and sizes.
struct Screen {
  // Guards the fields below, since the view draws and waits on another thread while the test's
  // thread sends and reads.
  std::mutex mutex;
  // Serves both directions: Draw() signals it for WaitForDraws(), Send() and Wake() for Wait().
  // With waiters of two kinds, notify_all() is needed, as notify_one() could wake the wrong one.
  std::condition_variable changed;
  std::vector<std::vector<std::string>> drawn;
  std::vector<TerminalEvent> queued;  // given by the next waits
  TerminalSize size{80, 24};
  bool woken = false;
  bool closed = false;

  std::size_t draws() {
    const std::lock_guard<std::mutex> lock(mutex);
    return drawn.size();
  }
  void Send(TerminalEvent event, TerminalSize new_size = {}) {
    const std::lock_guard<std::mutex> lock(mutex);
    // The size changes under the same lock that queues the event, so a view that has been given
    // kResized finds the new size in Size(). Other events leave the size alone.
    if (event == TerminalEvent::kResized) size = new_size;
    queued.push_back(event);
    changed.notify_all();
  }
  // Waits up to 5 s for the view to have drawn n screens.
  bool WaitForDraws(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    // Counts all screens since the start, so a draw that came before this call still satisfies it.
    return changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return drawn.size() >= n; });
  }
};

class TestTerminal : public Terminal {
 public:
  // The screen is not owned and must outlive the view. The tests declare it first, so it is
  // destroyed last.
  explicit TestTerminal(Screen *screen) : screen_(screen) {}
  ~TestTerminal() override {
    const std::lock_guard<std::mutex> lock(screen_->mutex);
    // The terminal counts as given back when it is destroyed, so Finish() must have destroyed it
    // by the time it returns.
    screen_->closed = true;
  }
  TerminalSize Size() const override {
    const std::lock_guard<std::mutex> lock(screen_->mutex);
    return screen_->size;
  }
  void Draw(const std::vector<std::string> &rows) override {
    const std::lock_guard<std::mutex> lock(screen_->mutex);
    screen_->drawn.push_back(rows);
    screen_->changed.notify_all();
  }
  TerminalEvent Wait(int timeout_ms) override {
    std::unique_lock<std::mutex> lock(screen_->mutex);
    const auto ready = [&] {
      return screen_->woken || !screen_->queued.empty();
    };
    // A negative timeout waits 100 s instead of forever, so a lost wake ends as kNothing.
    if (!screen_->changed.wait_for(
            lock,
            std::chrono::milliseconds(timeout_ms < 0 ? 100000 : timeout_ms),
            ready)) {
      return TerminalEvent::kNothing;
    }
    // Queued events go first and leave woken set, so a wake that arrives beside a key is reported
    // by the next Wait(). Several wakes before one Wait() become a single kWoken.
    if (!screen_->queued.empty()) {
      const TerminalEvent event = screen_->queued.front();
      screen_->queued.erase(screen_->queued.begin());
      return event;
    }
    screen_->woken = false;
    return TerminalEvent::kWoken;
  }
  void Wake() override {
    const std::lock_guard<std::mutex> lock(screen_->mutex);
    screen_->woken = true;
    screen_->changed.notify_all();
  }

 private:
  Screen *screen_;
};

TEST(TopView, DrawsAtMostFiveTimesASecond) {
  Screen screen;
  auto view =
      kyv_lister::MakeTopView(std::make_unique<TestTerminal>(&screen),
                              kyv_lister::TimeZone::kUtc, "q.log", nullptr);
  ASSERT_TRUE(screen.WaitForDraws(1));
  const std::vector<SessionRecord> records = kyv_test::SampleRecords();
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) {
    // The index runs over 0 to 28 again and again, so SampleRecords() must give at least 29
    // records. The 300 pauses of 5 ms take 1.5 s or more.
    view->Take(kyv_lister::SessionOf(records[std::size_t(i) % 29]));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
          .count();
  // The last sessions reach the screen within a pause.
  ASSERT_TRUE(screen.WaitForDraws(2));
  // At five a second a pause is 200 ms, so 400 ms leaves room for the last draw before the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::size_t draws = screen.draws();
  EXPECT_GE(draws, 3u);
  // The first screen, the redraws the elapsed time allows, and one for rounding at the edges: 1.5
  // s gives 1 + 1.9 * 5 + 1 = 11.5, so at most 11 draws.
  EXPECT_LE(double(draws),
            1 + (seconds + 0.4) * kyv_lister::kMaxRedrawsPerSecond + 1);
  {
    // The lock must be released before Finish(), because the terminal's destructor takes the same
    // mutex.
    const std::lock_guard<std::mutex> lock(screen.mutex);
    EXPECT_EQ(screen.drawn.back()[0].substr(0, 37),
              "Quenrix sessions: 300 listed from q.l");
  }
  view->Finish();
  EXPECT_TRUE(screen.closed);
}

TEST(TopView, RedrawsANewSizeAndPassesQOnOnce) {
  Screen screen;
  // Atomic because the callback may run on the view's thread while the test polls the count.
  std::atomic<int> quits{0};
  auto view = kyv_lister::MakeTopView(std::make_unique<TestTerminal>(&screen),
                                      kyv_lister::TimeZone::kUtc, "q.log",
                                      [&quits] { ++quits; });
  ASSERT_TRUE(screen.WaitForDraws(1));
  screen.Send(TerminalEvent::kResized, {120, 40});
  ASSERT_TRUE(screen.WaitForDraws(2));
  {
    const std::lock_guard<std::mutex> lock(screen.mutex);
    // Sizes are columns, then rows: {120, 40} gives 40 strings, the first of them 120 bytes long.
    ASSERT_EQ(screen.drawn[1].size(), 40u);
    EXPECT_EQ(screen.drawn[1][0].size(), 120u);
  }
  screen.Send(TerminalEvent::kQuit);
  screen.Send(TerminalEvent::kQuit);
  for (int i = 0; i < 500 && quits == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The loop above stops at the first quit; this pause gives a wrongly passed second one time to
  // show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(quits, 1);
  view->Finish();
  EXPECT_TRUE(screen.closed);
}

}  // namespace
