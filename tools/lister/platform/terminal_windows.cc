// The console's virtual-terminal mode draws the screen: the alternate
// screen buffer, the cursor placed by escape sequences, each changed row
// rewritten whole. The console's input (keys, a new window size) and an
// event for Wake() are waited on together.
#define NOMINMAX
#include <windows.h>

#include <string>

#include "lister/platform/terminal.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#ifndef DISABLE_NEWLINE_AUTO_RETURN
#define DISABLE_NEWLINE_AUTO_RETURN 0x0008
#endif

namespace kyv_lister {
namespace {

// The alternate screen with the cursor hidden, and back.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

TerminalSize WindowSize(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return {};
  // The window's edges are inclusive: Left 0 and Right 119 make a width of 120.
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

class ConsoleTerminal : public Terminal {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out, DWORD in_mode, DWORD out_mode,
                  HANDLE wake)
      : in_(in),
        out_(out),
        in_mode_(in_mode),
        out_mode_(out_mode),
        wake_(wake),
        size_(WindowSize(out)) {
    Send(kEnterScreen);
  }

  ~ConsoleTerminal() override {
    // Has to go out before the old output mode is back, since that mode may not understand escape
    // sequences.
    Send(kLeaveScreen);
    SetConsoleMode(out_, out_mode_);
    SetConsoleMode(in_, in_mode_);
    CloseHandle(wake_);
  }

  TerminalSize Size() const override { return size_; }

  void Draw(const std::vector<std::string> &rows) override {
    std::string text;
    for (std::size_t y = 0; y < rows.size() && int(y) < size_.height; ++y) {
      // Compares whole rows, before the cut to the width. After a resize shown_ is empty, so every
      // row that fits is sent again.
      if (y < shown_.size() && shown_[y] == rows[y]) continue;
      // Uncut, a row wider than the window would run on into the one below.
      std::string row = rows[y].substr(0, std::size_t(size_.width));
      text += "\x1b[" + std::to_string(y + 1) + ";1H" + row + "\x1b[K";
    }
    shown_ = rows;
    Send(text);
  }

  TerminalEvent Wait(int timeout_ms) override {
    const HANDLE handles[2] = {in_, wake_};
    const DWORD waited = WaitForMultipleObjects(
        2, handles, FALSE, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
    // With both signalled the lower index is reported: input goes first, and the wake event stays
    // set for the next Wait. A wake returns before the size is looked at, which is left to a later
    // Wait.
    if (waited == WAIT_OBJECT_0 + 1) return TerminalEvent::kWoken;
    TerminalEvent event = TerminalEvent::kNothing;
    if (waited == WAIT_OBJECT_0) {
      DWORD count = 0;
      INPUT_RECORD records[32];
      // The count is asked first because ReadConsoleInputW blocks on an empty queue. 40 waiting
      // records are read as 32, then 8. Records left behind would keep the handle signalled and
      // end the next Wait at once.
      while (GetNumberOfConsoleInputEvents(in_, &count) && count > 0 &&
             ReadConsoleInputW(in_, records, 32, &count)) {
        for (DWORD i = 0; i < count; ++i) {
          const INPUT_RECORD &r = records[i];
          // Letting go of a key makes a record too; only the press counts.
          if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
              (r.Event.KeyEvent.uChar.UnicodeChar == L'q' ||
               r.Event.KeyEvent.uChar.UnicodeChar == L'Q')) {
            event = TerminalEvent::kQuit;
          }
        }
      }
    }
    // The window may change size without an event of its buffer's.
    const TerminalSize now = WindowSize(out_);
    // A q wins over a new size. Once the terminal is open size_ changes only here, so Size() and
    // Draw agree between two Waits.
    if (event != TerminalEvent::kQuit &&
        (now.width != size_.width || now.height != size_.height)) {
      size_ = now;
      shown_.clear();
      Send("\x1b[2J");
      return TerminalEvent::kResized;
    }
    return event;
  }

  // The event resets itself when a Wait takes it: several calls before one Wait count as one, and
  // a call made while nobody waits is kept.
  void Wake() override { SetEvent(wake_); }

 private:
  void Send(const std::string &text) {
    DWORD written = 0;
    if (!text.empty()) {
      WriteConsoleA(out_, text.data(), DWORD(text.size()), &written, nullptr);
    }
  }

  HANDLE in_;
  HANDLE out_;
  DWORD in_mode_;
  DWORD out_mode_;
  HANDLE wake_;
  TerminalSize size_;
  std::vector<std::string> shown_;  // the rows on the screen now
};

}  // namespace

std::unique_ptr<Terminal> OpenTerminal(std::string *error) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0, out_mode = 0;
  // Fails for a file or a pipe, which makes it the test for a console. The modes read here are the
  // ones put back at the end.
  if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
    *error = "--top draws on a console: standard input and output must be one";
    return nullptr;
  }
  // A console that does not know one of the flags refuses the whole call, hence the second try
  // without DISABLE_NEWLINE_AUTO_RETURN.
  if (!SetConsoleMode(out, out_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               DISABLE_NEWLINE_AUTO_RETURN) &&
      !SetConsoleMode(out, out_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    *error =
        "--top cannot drive this console: it has no virtual-terminal mode "
        "(Windows 10 and later have it)";
    return nullptr;
  }
  // Keys one at a time, unechoed; Ctrl-C still a signal; new sizes told.
  SetConsoleMode(in, (in_mode | ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT) &
                         ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // There is no ConsoleTerminal yet whose destructor would restore the modes.
  if (wake == nullptr) {
    SetConsoleMode(out, out_mode);
    SetConsoleMode(in, in_mode);
    *error = "--top cannot make its event";
    return nullptr;
  }
  return std::make_unique<ConsoleTerminal>(in, out, in_mode, out_mode, wake);
}

}  // namespace kyv_lister
