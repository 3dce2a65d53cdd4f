/*
 * Runs the terminal view on two threads: the run hands in sessions, and a drawer thread turns them
 * into rows and writes them. Take() stores a session under the mutex, marks the screen changed and
 * wakes the drawer, which waits for terminal events and spaces its draws by kRedrawPause. Finish()
 * stops and joins that thread before the terminal goes away.
 */
#include "lister/live/top_view.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "lister/live/top_screen.h"
#include "lister/platform/console.h"

namespace kyv_lister {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawPause =
    std::chrono::milliseconds(1000) / kMaxRedrawsPerSecond;
constexpr int kSecondsPerMinute = 60;

class TopViewOnTerminal : public TopView {
 public:
  TopViewOnTerminal(std::unique_ptr<Terminal> terminal, TimeZone zone,
                    const std::string &logs, std::function<void()> on_quit)
      : terminal_(std::move(terminal)),
        screen_(zone, logs),
        on_quit_(std::move(on_quit)) {
    // Started last, when the members that the loop uses are built.
    drawer_ = StartBackgroundThread([this] { DrawWhileLive(); });
  }
  ~TopViewOnTerminal() override { Finish(); }

  void Take(const Session &session) override {
    bool told;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      screen_.Take(session);
      told = changed_;
      changed_ = true;
    }
    // A burst of sessions wakes the drawer once.
    if (!told) terminal_->Wake();
  }

  void Finish() override {
    if (!terminal_) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    // The drawer may be asleep in Wait() for up to a minute, so it is woken to see stopping_; the
    // terminal may go only after the join.
    terminal_->Wake();
    if (drawer_.joinable()) drawer_.join();
    terminal_.reset();
  }

 private:
  void DrawWhileLive() {
    Clock::time_point last_draw = Clock::now() - kRedrawPause;
    bool due = true;  // the first screen at once
    bool quit = false;
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        due = due || changed_;
      }
      const Clock::time_point now = Clock::now();
      if (due && now >= last_draw + kRedrawPause) {
        Draw();
        last_draw = now;
        due = false;
      }
      int timeout_ms;
      if (due) {
        // The cast drops the fraction, so 1 is added: with 120.6 ms left it waits 121 ms, as 120
        // would end too early.
        timeout_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                             last_draw + kRedrawPause - now)
                             .count()) +
                     1;
      } else {
        // Sleeps until the clock's next full minute: at second 42 that is 18 s, or 18000 ms.
        const auto second = int64_t(std::time(nullptr)) % kSecondsPerMinute;
        timeout_ms = int(kSecondsPerMinute - second) * 1000;
      }
      switch (terminal_->Wait(timeout_ms)) {
        case TerminalEvent::kQuit:
          // Called without the mutex; the loop then goes on until Finish() sets stopping_.
          if (!quit && on_quit_) on_quit_();
          quit = true;
          break;
        case TerminalEvent::kResized:
        case TerminalEvent::kNothing:  // a redraw's turn, or the minute's
          due = true;
          break;
        case TerminalEvent::kWoken:
          break;
      }
    }
  }

  void Draw() {
    const TerminalSize size = terminal_->Size();
    std::vector<std::string> rows;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Cleared under the same lock as the drawing, so a session taken later sets it again and
      // wakes the drawer.
      changed_ = false;
      rows = screen_.Draw(size.width, size.height, int64_t(std::time(nullptr)));
    }
    // Written outside the lock, so a slow terminal does not keep Take() waiting for the mutex.
    terminal_->Draw(rows);
  }

  std::unique_ptr<Terminal> terminal_;
  std::mutex mutex_;  // guards screen_, changed_ and stopping_
  TopScreen screen_;
  bool changed_ = false;
  bool stopping_ = false;
  std::function<void()> on_quit_;
  std::thread drawer_;
};

}  // namespace

std::unique_ptr<TopView> MakeTopView(std::unique_ptr<Terminal> terminal,
                                     TimeZone zone, const std::string &logs,
                                     std::function<void()> on_quit) {
  return std::make_unique<TopViewOnTerminal>(std::move(terminal), zone, logs,
                                             std::move(on_quit));
}

}  // namespace kyv_lister
